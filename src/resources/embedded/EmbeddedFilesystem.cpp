/*
 * Builds, once, a read-only tree of the files compiled into the program, plus a flat map from each
 * normalised path to its entry. BuildEmbeddedIndex adds the root under "", then the fixed
 * directories in parent-first order, then every file of the table under its parent. Files whose
 * parent is not a known directory are left out. Entries and records live in std::map nodes and
 * std::list elements, which do not move on later inserts, so the index's pointers stay valid.
 * ReadEmbeddedFile normalises the path through Find and copies the bytes out.
 */
#include "resources/embedded/EmbeddedFilesystem.h"

#include "resources/embedded/EmbeddedFileTable.h"

#include <cerrno>
#include <string_view>
#include <system_error>

EmbeddedEntry* EmbeddedDirectory::AddFile(const std::string& name, const uint8_t* begin, const uint8_t* end)
{
    // A list element keeps its address as the list grows, so the entry may point at it.
    EmbeddedFile& file = files.emplace_back(EmbeddedFile{begin, end});
    // A second file with the same name replaces the entry's target; the returned pointer is the
    // map node, which stays put.
    auto [it, inserted] = children.insert_or_assign(name, EmbeddedEntry{&file, true});
    (void)inserted;
    return &it->second;
}

std::pair<EmbeddedDirectory*, EmbeddedEntry*> EmbeddedDirectory::AddSubdirectory(const std::string& name)
{
    EmbeddedDirectory& directory = subdirectories.emplace_back();
    auto [it, inserted] = children.insert_or_assign(name, EmbeddedEntry{&directory, false});
    (void)inserted;
    return {&directory, &it->second};
}

// Example: "//assets//css///rml.rcss/" becomes "assets/css/rml.rcss"; an all-slash path becomes
// "", the root, and "." or ".." are left as they are.
std::string NormalizePath(std::string path)
{
    size_t first = 0;
    while (first < path.size() && path[first] == '/')
        ++first;
    path.erase(0, first);
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    // Collapse every run of '/' to one; same result as removing one of each "//" in turn.
    std::string out;
    out.reserve(path.size());
    for (char c : path)
    {
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out.push_back(c);
    }
    return out;
}

const EmbeddedEntry* EmbeddedFilesystem::Find(std::string path) const
{
    // A default-built handle has no index and finds nothing.
    if (index == nullptr)
        return nullptr;
    auto it = index->find(NormalizePath(std::move(path)));
    return it == index->end() ? nullptr : it->second;
}

namespace
{

EmbeddedDirectory& RootDirectory()
{
    // Function-local statics are built on first use, so the tree does not depend on the order in
    // which files are statically initialised.
    static EmbeddedDirectory root;
    return root;
}

EmbeddedIndex& Index()
{
    static EmbeddedIndex index;
    return index;
}

const EmbeddedEntry& RootEntry()
{
    static const EmbeddedEntry entry{&RootDirectory(), false};
    return entry;
}

// The subdirectories in the order the tree makes them; the parent of each comes before it.
constexpr std::string_view kDirectories[] = {
    "assets", "assets/css", "assets/fonts", "assets/icon", "assets/img", "localization", "sprite_atlas",
};

// Null for an unknown path or one naming a file; the const_cast is needed because the index stores
// const entries over a mutable static tree.
EmbeddedDirectory* DirectoryOf(std::string_view path)
{
    const auto& index = Index();
    auto it = index.find(std::string(path));
    if (it == index.end() || it->second->isFile)
        return nullptr;
    return const_cast<EmbeddedDirectory*>(it->second->directory());
}

} // namespace

const EmbeddedIndex* BuildEmbeddedIndex()
{
    EmbeddedIndex& index = Index();
    index.emplace(std::string(), &RootEntry());

    for (std::string_view path : kDirectories)
    {
        // Example: "assets/css" splits into parent "assets" and name "css"; "assets" has no slash,
        // so its parent is "", the root.
        size_t slash = path.rfind('/');
        std::string_view parent =
            slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
        std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        // Requires each parent to appear earlier in kDirectories, or DirectoryOf finds nothing.
        EmbeddedDirectory* directory = DirectoryOf(parent);
        auto [child, entry] = directory->AddSubdirectory(std::string(name));
        (void)child;
        index.emplace(std::string(path), entry);
    }

    for (size_t i = 0; i < g_embeddedFileCount; ++i)
    {
        const EmbeddedFileData& data = g_embeddedFileTable[i];
        std::string_view path = data.path;
        size_t slash = path.rfind('/');
        std::string_view parent =
            slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
        std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        EmbeddedDirectory* directory = DirectoryOf(parent);
        // A file whose directory is not in kDirectories is never indexed.
        if (directory == nullptr)
            continue;
        index.emplace(std::string(path), directory->AddFile(std::string(name), data.begin, data.end));
    }
    return &index;
}

EmbeddedFilesystem GetEmbeddedFilesystem()
{
    // C++ initialises a function-local static exactly once, even with concurrent callers, so the
    // tree is built only once.
    static const EmbeddedIndex* const index = BuildEmbeddedIndex();
    return EmbeddedFilesystem{index};
}

EmbeddedFilesystem g_embeddedFilesystem = GetEmbeddedFilesystem();

bool ReadEmbeddedFile(const std::string& path, std::vector<uint8_t>& out)
{
    // A caller running during static initialisation of another file may come before the handle is set.
    const EmbeddedFilesystem filesystem =
        g_embeddedFilesystem.index != nullptr ? g_embeddedFilesystem : GetEmbeddedFilesystem();
    const EmbeddedEntry* entry = filesystem.Find(path);
    if (entry == nullptr)
        return false;
    // A missing path returns false, but a directory throws.
    if (!entry->isFile)
        throw std::system_error(ENOENT, std::generic_category(), path);
    const EmbeddedFile* file = entry->file();
    const size_t size = file->size();
    // Bytes are appended, so whatever out already holds is kept in front.
    out.reserve(out.size() + size);
    out.insert(out.end(), file->begin, file->end);
    return true;
}
