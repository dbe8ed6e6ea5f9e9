/*
 * Builds the answers a download server gives a launcher from a tree of game files: a
 * name;size;hash list, a delete list and a version text. WriteServerLists checks the delete lines,
 * then ListGameFiles walks the tree, sorting names into listed files or left-out files with a
 * reason from WhyTheLauncherCannotTake. Each answer is then written through WriteReplacing, with
 * the version text last. Nothing is written until the tree has been listed and hashed, so an error
 * thrown while listing leaves the old answers as they were.
 */
#include "PatchlistMaker.h"

#include "update/TemporaryDownload.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <xxhash.h>

namespace fs = std::filesystem;

namespace
{

uint64_t HashWholeFile(const fs::path& path)
{
    // The file is hashed in 1 MiB blocks through an XXH64 state with seed 0, so a large file never
    // has to fit in memory.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::unique_ptr<XXH64_state_t, decltype(&XXH64_freeState)> state(XXH64_createState(), &XXH64_freeState);
    XXH64_reset(state.get(), 0);
    std::vector<char> block(1 << 20);
    while (in)
    {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        // The last read is usually short, and may read nothing at all; gcount gives the bytes
        // actually read, and an update of zero bytes leaves the digest unchanged.
        XXH64_update(state.get(), block.data(), static_cast<std::size_t>(in.gcount()));
    }
    // End of file ends the loop normally; only badbit marks a real read failure.
    if (in.bad())
        throw std::runtime_error("cannot read " + path.string());
    return XXH64_digest(state.get());
}

void WriteReplacing(const fs::path& path, const std::string& content)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    // The temporary file sits beside the target, so the rename swaps a complete file in over any
    // existing one in a single step.
    const fs::path temporary = path.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Closing before the check makes a failed final flush show up in the stream state.
        out.close();
        if (!out)
            throw std::runtime_error("cannot write " + temporary.string());
    }
    fs::rename(temporary, path);
}

} // namespace

std::string WhyTheLauncherCannotTake(const std::string& name)
{
    // A name such as "C:x.dat" is refused whatever follows the colon.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return "it begins with a drive (\"" + name.substr(0, 2) + "\"), so the launcher skips its line";
    if (name.find('\\') != std::string::npos)
    {
        std::string installed = name;
        // For example, "maps\\a.dat" would be reported as installing to "maps/a.dat".
        std::replace(installed.begin(), installed.end(), '\\', '/');
        return "the launcher splits names at a backslash: it would ask for this file but install it as '" +
               Printable(installed) + "'";
    }
    if (name.ends_with(kTemporaryDownloadSuffix))
        return "it ends in \"" + std::string(kTemporaryDownloadSuffix) +
               "\", the suffix of the launcher's unfinished downloads: it fetches a file into its name "
               "with this suffix";
    return {};
}

std::string Printable(const std::string& name)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : name)
    {
        const auto byte = static_cast<unsigned char>(c);
        // A byte outside 0x20..0x7e becomes \x and two hex digits; 0x0a gives "\x0a", from
        // digits[0] and digits[10].
        if (byte >= 0x20 && byte < 0x7f)
            out += c;
        else
            out += std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
    }
    return out;
}

std::vector<ListedFile> ListGameFiles(const fs::path& filesRoot, std::vector<LeftOutFile>& leftOut)
{
    if (!fs::is_directory(filesRoot))
        throw std::runtime_error("no directory of game files at " + filesRoot.string());
    std::vector<ListedFile> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(filesRoot))
    {
        if (!entry.is_regular_file())
            continue;
        // generic_string uses "/" separators, which are the names the launcher and the drive and
        // backslash checks work with.
        const std::string name = fs::relative(entry.path(), filesRoot).generic_string();
        // The explicit length 4 keeps the NUL in the set of characters searched for.
        if (name.find_first_of(std::string(";\n\r\0", 4)) != std::string::npos)
            throw std::runtime_error("the patch list cannot carry the name '" + Printable(name) + "'");
        if (std::string reason = WhyTheLauncherCannotTake(name); !reason.empty())
        {
            leftOut.push_back({name, std::move(reason)});
            continue;
        }
        const uint64_t size = entry.file_size();
        // An oversized file stops the whole run rather than being left out.
        if (size > 4294967295u)
            throw std::runtime_error(name + " is larger than 4294967295 bytes");
        files.push_back({name, size, HashWholeFile(entry.path())});
    }
    // Sorting makes the output independent of the order the directory walk yields; std::string's <
    // compares bytes.
    std::sort(files.begin(), files.end(),
              [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
    std::sort(leftOut.begin(), leftOut.end(),
              [](const LeftOutFile& a, const LeftOutFile& b) { return a.name < b.name; });
    return files;
}

std::string FormatPatchList(const std::vector<ListedFile>& files)
{
    std::string out;
    for (const ListedFile& f : files)
        out += f.name + ";" + std::to_string(f.size) + ";" + std::to_string(f.hash) + "\n";
    return out;
}

WrittenLists WriteServerLists(const fs::path& root, const ServerLayout& layout, int32_t version,
                              const std::vector<std::string>& deleteLines)
{
    std::string deleteList;
    for (const std::string& line : deleteLines)
    {
        // Every line is checked before anything is listed or written, so one bad line leaves all
        // the old answers in place; "./" alone fails the length test.
        if (line.rfind("./", 0) != 0 || line.size() < 3 || line.find_first_of("\n\r") != std::string::npos)
            throw std::runtime_error("a delete-list line reads ./relative/path, not '" + line + "'");
        deleteList += line + "\n";
    }
    WrittenLists written;
    // A throw from listing or hashing comes before any write.
    const std::vector<ListedFile> files = ListGameFiles(root / layout.filesPath, written.leftOut);
    for (const ListedFile& file : files)
        written.listedBytes += file.size;
    written.listedFiles = files.size();
    // The patch list is written before the delete list; if a later write fails, the earlier
    // answers have already been replaced.
    WriteReplacing(root / layout.patchlistPath, FormatPatchList(files));
    WriteReplacing(root / layout.deleteListPath, deleteList);
    // The version goes last: a launcher that sees it finds the lists already in place.
    WriteReplacing(root / layout.versionPath, std::to_string(version) + "\n");
    return written;
}
