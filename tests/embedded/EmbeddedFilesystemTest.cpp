/*
 * Checks the launcher's embedded file tree against the disk files it was built from.
 * GetEmbeddedFilesystem supplies a shared index keyed by normalised path: the root as the empty
 * key, seven directories and fifty-two files, plus the raw g_embeddedFileTable in build order.
 * Each index entry points at a record inside its parent directory's children map, and file records
 * point straight at the embedded bytes. ReadEmbeddedFile and Find run the raw path through the
 * same slash-only normalisation that NormalizePath applies. The read then appends the bytes,
 * throws ENOENT for a directory, or returns false when nothing matches. ReadDiskFile and
 * MainDocument load the reference copies the results are compared with.
 */
#include "resources/embedded/EmbeddedFilesystem.h"

#include "resources/embedded/EmbeddedFileTable.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace
{

// The tree's files in the order the tree adds them.
const std::vector<std::string> kFilesInBuildOrder = {
    "assets/css/rml.rcss",
    "assets/css/window.rcss",
    "assets/fonts/AncizarSans-Bold.ttf",
    "assets/fonts/AncizarSans-Regular.ttf",
    "assets/fonts/LatoLatin-Bold.ttf",
    "assets/fonts/LatoLatin-BoldItalic.ttf",
    "assets/fonts/LatoLatin-Italic.ttf",
    "assets/fonts/LatoLatin-Regular.ttf",
    "assets/fonts/NotoEmoji-Regular.ttf",
    "assets/fonts/Philosopher-Bold.ttf",
    "assets/fonts/Philosopher-BoldItalic.ttf",
    "assets/fonts/Philosopher-Italic.ttf",
    "assets/fonts/Philosopher-Regular.ttf",
    "assets/icon/AppIcon.icns",
    "assets/icon/AppIcon.ico",
    "assets/icon/AppIcon.png",
    "assets/img/bg_top.tga",
    "assets/img/big_button-1.tga",
    "assets/img/big_button-1.tga.png",
    "assets/img/big_button-2.tga",
    "assets/img/big_button.tga",
    "assets/img/big_button_disabled.tga",
    "assets/img/min-1.tga",
    "assets/img/min-2.tga",
    "assets/img/min.tga",
    "assets/img/patching.tga",
    "assets/img/progress_empty.tga",
    "assets/img/progress_full.tga",
    "assets/img/progress_full_blue.tga",
    "assets/img/progress_full_gold.tga",
    "assets/img/settings-1.tga",
    "assets/img/settings-2.tga",
    "assets/img/settings.tga",
    "assets/img/slide_dark.tga",
    "assets/img/slide_light.tga",
    "assets/img/slider_image.tga",
    "assets/img/x-1.tga",
    "assets/img/x-2.tga",
    "assets/img/x.tga",
    "assets/main.rml",
    "localization/de.json",
    "localization/en.json",
    "localization/es.json",
    "localization/hu.json",
    "localization/pl.json",
    "localization/pt.json",
    "localization/ro.json",
    "localization/tr.json",
    "sprite_atlas/atlas-0.json",
    "sprite_atlas/atlas-0.png",
    "sprite_atlas/atlas-0.tga",
    "sprite_atlas/atlas.tps",
};

// Directory keys, with the root as the empty string; sorted together with the file list, they give
// the exact key sequence the index is expected to iterate.
const std::vector<std::string> kDirectories = {
    "", "assets", "assets/css", "assets/fonts", "assets/icon", "assets/img", "localization", "sprite_atlas",
};

// Returns the whole file, or an empty vector when it cannot be opened, so a missing reference
// shows up as a mismatch or a failed non-empty check rather than a crash.
std::vector<uint8_t> ReadDiskFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    // Opening with ios::ate leaves the position at the end, so tellg is the file size: a 10-byte
    // file gives a 10-element buffer. A failed stream gives size 0.
    std::vector<uint8_t> bytes(file ? static_cast<size_t>(file.tellg()) : 0);
    // The read must start from the beginning, so the position that ios::ate set is moved back to
    // 0.
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

std::vector<uint8_t> MainDocument()
{
    // The source-tree copy of the launcher document, used as the expected bytes for every path
    // that should resolve to it.
    return ReadDiskFile(std::string(RUNEVA_ASSETS_DIR) + "/assets/main.rml");
}

} // namespace

// There are 1 root + 7 directories + 52 files = 60 keys. Because the expected list is sorted
// before comparing, the index must iterate in sorted key order, with the empty root key first.
TEST(EmbeddedIndex, HoldsTheRootSevenDirectoriesAndFiftyTwoFiles)
{
    const EmbeddedIndex& index = *GetEmbeddedFilesystem().index;
    std::vector<std::string> expected = kDirectories;
    expected.insert(expected.end(), kFilesInBuildOrder.begin(), kFilesInBuildOrder.end());
    std::sort(expected.begin(), expected.end());

    std::vector<std::string> keys;
    for (const auto& [key, entry] : index)
        keys.push_back(key);
    EXPECT_EQ(keys.size(), 60u);
    EXPECT_EQ(keys, expected);

    for (const std::string& dir : kDirectories)
    {
        // at yields a pointer, and asserting it is non-null first stops the loop before isFile is
        // read through a null pointer.
        ASSERT_NE(index.at(dir), nullptr) << dir;
        EXPECT_FALSE(index.at(dir)->isFile) << dir;
    }
    for (const std::string& file : kFilesInBuildOrder)
    {
        ASSERT_NE(index.at(file), nullptr) << file;
        EXPECT_TRUE(index.at(file)->isFile) << file;
    }
}

// The table must match the declared list entry for entry, so adding or reordering a tree file
// means editing kFilesInBuildOrder too.
TEST(EmbeddedIndex, FilesAreAddedInTheirBuildOrder)
{
    std::vector<std::string> order;
    for (size_t i = 0; i < g_embeddedFileCount; ++i)
        order.push_back(g_embeddedFileTable[i].path);
    EXPECT_EQ(order, kFilesInBuildOrder);
}

TEST(EmbeddedIndex, EntriesSitInTheirParentsChildrenAndPointIntoProgramData)
{
    const EmbeddedIndex& index = *GetEmbeddedFilesystem().index;
    for (size_t i = 0; i < g_embeddedFileCount; ++i)
    {
        const std::string path = g_embeddedFileTable[i].path;
        // Every table path contains a slash, so rfind never returns npos here. For example,
        // "assets/css/rml.rcss" splits into parent "assets/css" and leaf "rml.rcss".
        const size_t slash = path.rfind('/');
        const EmbeddedDirectory* parent = index.at(path.substr(0, slash))->directory();
        ASSERT_NE(parent, nullptr) << path;
        // Children are keyed by leaf name only, while the index uses the full path.
        auto child = parent->children.find(path.substr(slash + 1));
        ASSERT_NE(child, parent->children.end()) << path;
        // The index points at the very entry in the parent's children.
        EXPECT_EQ(&child->second, index.at(path)) << path;
        // The record points at the embedded bytes themselves; nothing was copied.
        EXPECT_EQ(child->second.file()->begin, g_embeddedFileTable[i].begin) << path;
        EXPECT_EQ(child->second.file()->end, g_embeddedFileTable[i].end) << path;
        // No embedded file may be empty; a zero-byte asset would fail here.
        EXPECT_GT(child->second.file()->size(), 0u) << path;
    }
    const EmbeddedDirectory* root = index.at("")->directory();
    ASSERT_NE(root, nullptr);
    // Only the three top-level directories are direct children of the root; the files sit deeper.
    EXPECT_EQ(root->children.size(), 3u);                            // assets, localization, sprite_atlas
    EXPECT_EQ(index.at("assets")->directory()->children.size(), 5u); // css, fonts, icon, img, main.rml
    // files counts only file records, so assets/img reports its 23 images while the children map
    // would also hold any subdirectories.
    EXPECT_EQ(index.at("assets/img")->directory()->files.size(), 23u);
}

// The global already holds an index before any test calls the getter, and every call returns that
// same pointer rather than building a new tree.
TEST(EmbeddedFilesystem, BuildsOnceAndSharesOneIndex)
{
    EXPECT_NE(g_embeddedFilesystem.index, nullptr);
    EXPECT_EQ(GetEmbeddedFilesystem().index, g_embeddedFilesystem.index);
    EXPECT_EQ(GetEmbeddedFilesystem().index, GetEmbeddedFilesystem().index);
}

// Only '/' is treated specially: leading and trailing runs are dropped and inner runs become one
// slash. The last case shows "/\\/" reducing to the lone backslash between the slashes.
TEST(NormalizePath, StripsAndCollapsesSlashesOnly)
{
    struct Case
    {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {.input = "", .expected = ""},
        {.input = "/", .expected = ""},
        {.input = "////", .expected = ""},
        {.input = "assets/main.rml", .expected = "assets/main.rml"},
        {.input = "/assets/main.rml", .expected = "assets/main.rml"},
        {.input = "assets/main.rml/", .expected = "assets/main.rml"},
        {.input = "//assets///main.rml//", .expected = "assets/main.rml"},
        {.input = "a//b///c////d", .expected = "a/b/c/d"},
        {.input = "\\assets\\main.rml",
         .expected = "\\assets\\main.rml"}, // a backslash is an ordinary character
        {.input = "./assets/../assets/x", .expected = "./assets/../assets/x"}, // dot components are kept
        {.input = "Assets/Main.RML", .expected = "Assets/Main.RML"},           // case is kept
        {.input = "/\\/", .expected = "\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizePath(c.input), c.expected) << '"' << c.input << '"';
}

TEST(ReadEmbeddedFile, LooksUpPathsAsTheTreeSpellsThem)
{
    // Each path must land in exactly one of three outcomes, and Find and ReadEmbeddedFile must
    // agree on which.
    enum class Expect
    {
        Document,  // reads the bytes of assets/main.rml
        Directory, // raises ENOENT
        Nothing,   // returns false
    };
    struct Case
    {
        const char* path;
        Expect expect;
        const char* why;
    };
    const Case cases[] = {
        {.path = "assets/main.rml", .expect = Expect::Document, .why = "the path itself"},
        {.path = "/assets/main.rml", .expect = Expect::Document, .why = "leading slash"},
        {.path = "assets/main.rml/", .expect = Expect::Document, .why = "trailing slash"},
        {.path = "assets//main.rml", .expect = Expect::Document, .why = "doubled separator"},
        {.path = "assets///main.rml", .expect = Expect::Document, .why = "tripled separator"},
        {.path = "///assets//main.rml///", .expect = Expect::Document, .why = "all of them"},
        {.path = "", .expect = Expect::Directory, .why = "empty path is the root"},
        {.path = "/", .expect = Expect::Directory, .why = "only slashes is the root"},
        {.path = "///", .expect = Expect::Directory, .why = "only slashes is the root"},
        {.path = "assets", .expect = Expect::Directory, .why = "a directory"},
        {.path = "assets/img/", .expect = Expect::Directory, .why = "a directory with a trailing slash"},
        {.path = "sprite_atlas", .expect = Expect::Directory, .why = "a directory"},
        {.path = "Assets/main.rml", .expect = Expect::Nothing, .why = "case is not folded"},
        {.path = "assets\\main.rml", .expect = Expect::Nothing, .why = "backslash is no separator"},
        {.path = "./assets/main.rml", .expect = Expect::Nothing, .why = "dot component is not resolved"},
        {.path = "assets/css/../main.rml",
         .expect = Expect::Nothing,
         .why = "dot-dot component is not resolved"},
        {.path = "assets/main", .expect = Expect::Nothing, .why = "no such file"},
        {.path = "assets/main.rml.bak", .expect = Expect::Nothing, .why = "no such file"},
        {.path = "assets/img/big_button-1.tga.pn", .expect = Expect::Nothing, .why = "a prefix of a key"},
    };
    const std::vector<uint8_t> document = MainDocument();
    ASSERT_FALSE(document.empty());

    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("path \"") + c.path + "\": " + c.why);
        // The buffer is pre-filled with three sentinel bytes, to show that a successful read
        // appends after them and that a failed read leaves them untouched.
        std::vector<uint8_t> out = {1, 2, 3};
        // Find takes the raw path and must normalise it exactly as ReadEmbeddedFile does, because
        // both are checked against the same expectation.
        const EmbeddedEntry* entry = g_embeddedFilesystem.Find(c.path);
        switch (c.expect)
        {
        case Expect::Document:
            ASSERT_NE(entry, nullptr);
            EXPECT_TRUE(entry->isFile);
            EXPECT_TRUE(ReadEmbeddedFile(c.path, out));
            // The three sentinel bytes are skipped and the rest is compared with the disk copy of
            // main.rml.
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + 3, out.end()), document);
            break;
        case Expect::Directory:
            ASSERT_NE(entry, nullptr);
            EXPECT_FALSE(entry->isFile);
            try
            {
                // A directory path must throw; reaching the next line means no exception was
                // raised.
                ReadEmbeddedFile(c.path, out);
                ADD_FAILURE() << "no error for a directory";
            }
            catch (const std::system_error& e)
            {
                EXPECT_EQ(e.code().value(), ENOENT);
                EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
                // The text carries the path as passed, before normalisation.
                EXPECT_EQ(std::string(e.what()).rfind(c.path, 0), 0u) << e.what();
            }
            // The throw happens before anything is appended, so the sentinels survive.
            EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
            break;
        case Expect::Nothing:
            EXPECT_EQ(entry, nullptr);
            EXPECT_FALSE(ReadEmbeddedFile(c.path, out));
            EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
            break;
        }
    }
}

// A second read of the same file must extend the buffer rather than replace it, so the size
// doubles and both halves equal the first read.
TEST(ReadEmbeddedFile, AppendsAfterWhatTheBufferHolds)
{
    std::vector<uint8_t> out;
    ASSERT_TRUE(ReadEmbeddedFile("localization/hu.json", out));
    const std::vector<uint8_t> once = out;
    EXPECT_GE(out.capacity(), once.size());

    ASSERT_TRUE(ReadEmbeddedFile("localization/hu.json", out));
    ASSERT_EQ(out.size(), once.size() * 2);
    EXPECT_TRUE(std::equal(once.begin(), once.end(), out.begin()));
    EXPECT_TRUE(std::equal(once.begin(), once.end(), out.begin() + static_cast<std::ptrdiff_t>(once.size())));
}

// The two names differ only by a suffix, yet they must resolve to distinct records with different
// contents.
TEST(ReadEmbeddedFile, SimilarNamesAreSeparateFiles)
{
    std::vector<uint8_t> tga, png;
    ASSERT_TRUE(ReadEmbeddedFile("assets/img/big_button-1.tga", tga));
    ASSERT_TRUE(ReadEmbeddedFile("assets/img/big_button-1.tga.png", png));
    EXPECT_NE(tga, png);
    // The buffer must hold at least the eight-byte PNG signature before a signature byte is
    // indexed.
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    // Byte 2 of a TGA header is the image type, the same field ReadTga checks.
    EXPECT_EQ(tga[2], 10); // run-length encoded true colour
}

TEST(ReadEmbeddedFile, EveryFileHoldsTheBytesItWasBuiltFrom)
{
    // Hand-written files come from the source tree, the rest from the build tree.
    for (const std::string& path : kFilesInBuildOrder)
    {
        // Hand-written files come from RUNEVA_ASSETS_DIR and generated ones from
        // RUNEVA_EMBEDDED_TREE_DIR. For example, "localization/de.json" reads from the former and
        // "assets/img/x.tga" from the latter.
        const bool handWritten =
            path.ends_with(".rml") || path.ends_with(".rcss") || path.starts_with("localization/");
        const std::string source =
            (handWritten ? std::string(RUNEVA_ASSETS_DIR) : std::string(RUNEVA_EMBEDDED_TREE_DIR)) + "/" +
            path;
        std::vector<uint8_t> embedded;
        ASSERT_TRUE(ReadEmbeddedFile(path, embedded)) << path;
        // A missing disk copy reads as empty and fails this comparison, since no embedded file is
        // empty.
        EXPECT_EQ(embedded, ReadDiskFile(source)) << path;
    }
}

// AddFile returns the entry in children, and AddSubdirectory returns both the directory and its
// entry. Fifty further additions of each must not move the first records, so pointers handed out
// earlier remain usable.
TEST(EmbeddedDirectory, AddsRecordsThatKeepTheirAddresses)
{
    static const uint8_t bytes[] = {'a', 'b', 'c'};
    EmbeddedDirectory root;
    EXPECT_TRUE(root.files.empty());
    EXPECT_TRUE(root.subdirectories.empty());
    EXPECT_TRUE(root.children.empty());

    EmbeddedEntry* file = root.AddFile("f.txt", bytes, bytes + 3);
    auto [sub, subEntry] = root.AddSubdirectory("sub");
    // More records must not move the earlier ones.
    for (int i = 0; i < 50; ++i)
    {
        root.AddFile("more" + std::to_string(i), bytes, bytes + 1);
        root.AddSubdirectory("dir" + std::to_string(i));
    }
    ASSERT_TRUE(file->isFile);
    // The first added file stays at the front of files, and the entry's file() points at that very
    // record.
    EXPECT_EQ(file->file(), &root.files.front());
    EXPECT_EQ(file->file()->begin, bytes);
    EXPECT_EQ(file->file()->size(), 3u);
    EXPECT_EQ(&root.children.at("f.txt"), file);
    EXPECT_FALSE(subEntry->isFile);
    EXPECT_EQ(subEntry->directory(), sub);
    EXPECT_EQ(sub, &root.subdirectories.front());
    EXPECT_EQ(&root.children.at("sub"), subEntry);
    // The count is 1 file + 1 directory + 50 + 50 = 102, because files and directories share the
    // one children map.
    EXPECT_EQ(root.children.size(), 102u);
}

TEST(ReadEmbeddedFile, ReadsFromSeveralThreadsAtOnce)
{
    // The UI thread and the resource loader thread read the tree without a lock.
    std::vector<uint8_t> expected;
    ASSERT_TRUE(ReadEmbeddedFile("sprite_atlas/atlas-0.json", expected));
    // Each thread writes only its own slot, so the counters need no lock. Four threads that each
    // succeed on all 20 passes give {20, 20, 20, 20}.
    std::vector<int> good(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < good.size(); ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 20; ++i)
                {
                    std::vector<uint8_t> out;
                    // The extra slashes make every read go through normalisation concurrently, and
                    // every pass also checks that the shared index pointer never changes.
                    const bool found = ReadEmbeddedFile("/sprite_atlas//atlas-0.json", out) &&
                                       out == expected &&
                                       g_embeddedFilesystem.Find("assets/img") != nullptr &&
                                       GetEmbeddedFilesystem().index == g_embeddedFilesystem.index;
                    good[t] += found ? 1 : 0;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(good, std::vector<int>(4, 20));
}
