// The file check on real files: which entries are marked, what is removed, game clients, free
// space, directories the walk cannot open, failing jobs and a launcher closed meanwhile.

#include "UpdateTestSupport.h"
#include "core/Running.h"
#include "update/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <optional>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Access = UpdateManagerTestAccess;
using EResult = UpdateManager::EResult;

namespace
{

// Finds the first entry whose name matches exactly as listed, so a name written with a backslash
// or a leading "./" must be passed the same way. An unlisted name records a non-fatal failure and
// returns false, so the test goes on and still fails.
bool Marked(UpdateManager& manager, const std::string& name)
{
    for (const PatchEntry& e : Access::PatchList(manager))
        if (e.name == name)
            return e.needsDownload;
    ADD_FAILURE() << name << " is not listed";
    return false;
}

// Takes away the rights to read any directory regardless of its mode (which root has) from this
// thread and the threads it starts, for the object's life.
class WithoutDacOverride
{
public:
    // Acts only when the effective uid is 0. It reads the calling thread's capability sets (pid 0,
    // version 3, two data words), clears the two read-bypass bits in a copy of the effective set
    // and applies that copy. Without root the constructor changes nothing.
    WithoutDacOverride()
    {
        if (::geteuid() != 0)
            return;
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;
        if (::syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        // Both capabilities are numbered below 32, so they live in the first of the two data words
        // and the second word is left as read.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        // `dropped` is true only when capset succeeded, so the destructor never writes back sets
        // it did not change.
        dropped = ::syscall(SYS_capset, &header, reduced) == 0;
    }
    // Puts back the exact sets read by the constructor, including the two cleared bits.
    ~WithoutDacOverride()
    {
        if (dropped)
            ::syscall(SYS_capset, &header, saved);
    }

private:
    __user_cap_header_struct header{};
    // Two words because version 3 splits the 64 capability bits across two structs.
    __user_cap_data_struct saved[2]{};
    bool dropped = false;
};

// The line of `err` from `at` to its end.
std::string LineFrom(const std::string& err, std::size_t at)
{
    // When no newline follows `at`, find gives npos and the length npos - at is larger than what
    // remains, so substr stops at the string's end. Example: err "x 'a' y\nz", at 2 gives "'a' y".
    return err.substr(at, err.find('\n', at) - at);
}

class FileCheck : public ::testing::Test
{
protected:
    // Every test starts with the launcher flagged as running; the closed-launcher test lowers this
    // flag partway through its run.
    void SetUp() override { isRunning.exchange(1); }

    // The check's stderr, the check run without the rights that let root read and write any
    // directory whatever its mode; none when `denied`, asked under those reduced rights, says the
    // process keeps them. `restricted` gets back every right of its owner afterwards.
    std::optional<std::string> CheckUnprivileged(const fs::path& restricted,
                                                 const std::function<bool()>& denied)
    {
        // Stays empty unless the probe reports denial, which is how callers tell that the process
        // bypasses modes and skip.
        std::optional<std::string> err;
        {
            WithoutDacOverride unprivileged;
            // The probe runs inside the scope, after the rights are reduced, so it sees what the
            // check itself will see.
            if (denied())
            {
                ::testing::internal::CaptureStderr();
                EXPECT_EQ(manager.CheckFilesTask(), EResult::Success);
                err = ::testing::internal::GetCapturedStderr();
            }
        }
        // The mode is restored after the guard's destructor has returned the rights, and also when
        // the probe failed, so the tree can be read and removed afterwards.
        fs::permissions(restricted, fs::perms::owner_all);
        return err;
    }
    TempWorkDir dir;
    BoxRecorder boxes;
    // Declared last, so it is built after the working directory and the box recorder and destroyed
    // before them.
    UpdateManager manager;
};

} // namespace

TEST_F(FileCheck, MarksMissingAndChangedFilesOnly)
{
    const std::string content = RandomBytes(20000, 1);
    std::string changed = content;
    // Flips the lowest bit of one byte: the size still matches the listed size, so only the hash
    // can reveal the change.
    changed[12345] ^= 0x01;
    WriteFile("same.pak", content);
    // One byte longer and one byte shorter than listed: marked by size alone.
    WriteFile("longer.pak", content + "x");
    WriteFile("shorter.pak", content.substr(1));
    WriteFile("changed.pak", changed);
    // Written on disk with '/' but listed below with '\\', so the check must map the separator to
    // find the file.
    WriteFile("data/backslash.idx", content);
    fs::create_directory("dir-as-empty-file");
    fs::create_directory("dir-as-file");
    auto& list = Access::PatchList(manager);
    // The two directory entries differ only in their third field; the check counts the first as
    // present and marks the second.
    list = {Entry("same.pak", content),
            Entry("longer.pak", content),
            Entry("shorter.pak", content),
            Entry("changed.pak", content),
            Entry("missing/deep/er/new.pak", std::string(10, 'a')),
            Entry("data\\backslash.idx", content),
            {"dir-as-empty-file", 0, 0, false},
            {"dir-as-file", 0, 5, false}};

    EXPECT_EQ(manager.CheckFilesTask(), EResult::Success);

    const std::pair<const char*, bool> expected[] = {{"same.pak", false},
                                                     {"longer.pak", true},
                                                     {"shorter.pak", true},
                                                     {"changed.pak", true},
                                                     {"missing/deep/er/new.pak", true},
                                                     {"data\\backslash.idx", false},
                                                     {"dir-as-empty-file", false},
                                                     {"dir-as-file", true}};
    for (auto [name, marked] : expected)
        EXPECT_EQ(Marked(manager, name), marked) << name;
    // The marked entries are longer, shorter and changed, each listed at 20000, plus new.pak at
    // 10, giving 60010. dir-as-file is marked but listed at size 0.
    EXPECT_EQ(manager.GetTotalSize(), 3 * 20000u + 10) << "listed sizes of the marked entries";
    // Parents of a missing file are made by the check.
    EXPECT_TRUE(fs::is_directory("missing/deep/er"));
    // Only the parents are made; the file itself is left for the download.
    EXPECT_FALSE(fs::exists("missing/deep/er/new.pak"));
    // Nothing listed and nothing stray was touched.
    EXPECT_EQ(ReadFile("same.pak"), content);
    EXPECT_EQ(ReadFile("longer.pak"), content + "x");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(FileCheck, FilesOfAnotherSizeAreNeverOpened)
{
    const std::string content = RandomBytes(50000, 2);
    WriteFile("watched/same.bin", content);
    WriteFile("watched/longer.bin", content + "!");
    WriteFile("watched/shorter.bin", content.substr(0, 10));
    Access::PatchList(manager) = {Entry("watched/same.bin", content), Entry("watched/longer.bin", content),
                                  Entry("watched/shorter.bin", content)};

    // Non-blocking so the read loop ends once the queued events are drained instead of waiting for
    // more.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch is added before the check runs, so every open of a file in "watched" during the
    // check is queued as a named event.
    ASSERT_GE(::inotify_add_watch(watch, "watched", IN_OPEN), 0);
    EXPECT_EQ(manager.CheckFilesTask(), EResult::Success);

    std::set<std::string> opened;
    // Aligned so the records can be read in place through an inotify_event pointer.
    alignas(inotify_event) char buffer[65536];
    // Each read returns whole records. The loop ends when read gives -1 with EAGAIN on an empty
    // queue.
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + got;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // Events with no name concern the watched directory itself, not a file in it.
            if (event->len > 0)
                opened.insert(event->name);
            // Each record is the fixed header followed by `len` bytes of padded name, so this
            // steps to the next record.
            p += sizeof(inotify_event) + event->len;
        }
    ::close(watch);
    // A file whose size matches must be opened to be hashed; a size mismatch marks a file without
    // any open.
    EXPECT_TRUE(opened.contains("same.bin")) << "the file of the listed size is hashed";
    EXPECT_FALSE(opened.contains("longer.bin"));
    EXPECT_FALSE(opened.contains("shorter.bin"));
    EXPECT_TRUE(Marked(manager, "watched/longer.bin"));
    EXPECT_FALSE(Marked(manager, "watched/same.bin"));
}

TEST_F(FileCheck, RemovesDeleteListedEntriesAndStrayArchives)
{
    const std::string content = "archive";
    // Listed: stay.
    WriteFile("x.pak", content);
    WriteFile("data/z.idx", content);
    WriteFile("w.pak", content);
    // Unlisted archives: go, whatever their depth; other extensions and directories stay.
    WriteFile("sub/x.pak", content);
    WriteFile("sub/deeper/y.idx", content);
    // The extension test is case-sensitive: x.PAK and x.Idx are not archives and stay.
    WriteFile("x.PAK", content);
    WriteFile("x.Idx", content);
    WriteFile("notes.txt", content);
    // A directory with an archive's name is not removed by the stray rule.
    fs::create_directory("y.pak");
    // Delete list.
    WriteFile("old/a.bin", content);
    WriteFile("old/inner/b.pak", content);
    // Unlisted archives below a delete-listed directory go with it.
    for (int i = 0; i < 100; ++i)
        WriteFile("old/many/" + std::to_string(i) + ".pak", content);
    WriteFile("gone/inner/c.pak", content);
    WriteFile("cr/c.bin", content);
    WriteFile("bin/old.dll", content);
    // A link to a directory outside: the link goes, the target and its content stay.
    WriteFile(dir.Root() / "target/keep.pak", content);
    // Both the link and its target lie under the root, but the target sits outside the tree the
    // check walks.
    fs::create_directory_symlink(dir.Root() / "target", "linked");
    // A link to an unlisted archive counts as an archive; only the link goes.
    WriteFile(dir.Root() / "outside.pak", content);
    fs::create_symlink(dir.Root() / "outside.pak", "link.pak");

    // The names carry '\\' and a "./" prefix, and each still protects the file on disk.
    Access::PatchList(manager) = {Entry("x.pak", content), Entry("data\\z.idx", content),
                                  Entry("./w.pak", content)};
    // A trailing "\r" is not stripped ("./cr\r" leaves cr/c.bin), an absent name is ignored, and
    // "./gone/inner" after its removed parent "./gone" raises no error.
    Access::DeleteList(manager) = {"./old",    "./cr\r", "./nothing-here", "./bin/old.dll",
                                   "./linked", "./gone", "./gone/inner"};
    EXPECT_EQ(manager.CheckFilesTask(), EResult::Success);

    // sub/deeper and bin survive: removing files leaves their emptied directories in place.
    const std::pair<const char*, bool> expected[] = {{"x.pak", true},
                                                     {"data/z.idx", true},
                                                     {"w.pak", true},
                                                     {"sub/x.pak", false},
                                                     {"sub/deeper/y.idx", false},
                                                     {"sub/deeper", true},
                                                     {"x.PAK", true},
                                                     {"x.Idx", true},
                                                     {"notes.txt", true},
                                                     {"y.pak", true},
                                                     {"old", false},
                                                     {"cr/c.bin", true},
                                                     {"bin/old.dll", false},
                                                     {"bin", true},
                                                     {"linked", false},
                                                     {"link.pak", false},
                                                     {"gone", false}};
    for (auto [path, exists] : expected)
        EXPECT_EQ(fs::exists(fs::symlink_status(path)), exists) << path;
    EXPECT_EQ(ReadFile(dir.Root() / "target/keep.pak"), content);
    EXPECT_EQ(ReadFile(dir.Root() / "outside.pak"), content);
}

TEST_F(FileCheck, DeleteListSparesListedFilesAndTheDirectoriesHoldingThem)
{
    const std::string content = "listed";
    // Listed and valid, each delete-listed itself or below a delete-listed directory.
    WriteFile("a.pak", content);
    WriteFile("data/b.pak", content);
    WriteFile("data/maps/c.idx", content);
    WriteFile("data/maps/deeper/d.dat", content);
    // Listed but stale, below a delete-listed directory: it stays for the download to replace.
    WriteFile("data/maps/stale.pak", "old");
    // Unlisted content of the delete-listed directories.
    WriteFile("data/old.bin", "x");
    WriteFile("data/cache/1.bin", "x");
    WriteFile("data/maps/notes.txt", "x");
    WriteFile("data/maps/stray.pak", "x");
    // An empty tree in a delete-listed directory holds no listed file, so it goes.
    fs::create_directories("data/maps/empty/inner");
    // A delete-listed link to a directory through which a listed file is reached stays a link.
    WriteFile(dir.Root() / "target/e.pak", content);
    WriteFile(dir.Root() / "target/other.bin", "outside");
    fs::create_directory_symlink(dir.Root() / "target", "linked");
    // A file where a listed file's directory belongs is no directory holding it.
    WriteFile("blocking", "x");

    Access::PatchList(manager) = {Entry("a.pak", content),
                                  Entry("data/b.pak", content),
                                  Entry("data\\maps\\c.idx", content),
                                  Entry("./data/maps/deeper/d.dat", content),
                                  Entry("data/maps/stale.pak", content),
                                  Entry("data/maps/missing.pak", content),
                                  Entry("linked/e.pak", content),
                                  Entry("blocking/f.pak", content)};
    // "./data" and "./data/maps" are nested; each is emptied of unlisted content only, never
    // removed whole.
    Access::DeleteList(manager) = {"./a.pak", "./data", "./data/maps", "./linked", "./blocking"};
    EXPECT_EQ(manager.CheckFilesTask(), EResult::Success);

    const std::pair<const char*, bool> expected[] = {{"a.pak", true},
                                                     {"data/b.pak", true},
                                                     {"data/maps/c.idx", true},
                                                     {"data/maps/deeper/d.dat", true},
                                                     {"data/maps/stale.pak", true},
                                                     {"data/old.bin", false},
                                                     {"data/cache", false},
                                                     {"data/maps/notes.txt", false},
                                                     {"data/maps/stray.pak", false},
                                                     {"data/maps/empty", false},
                                                     {"linked", true},
                                                     {"blocking", false}};
    for (auto [path, exists] : expected)
        EXPECT_EQ(fs::exists(fs::symlink_status(path)), exists) << path;
    EXPECT_TRUE(fs::is_symlink("linked"));
    EXPECT_EQ(ReadFile(dir.Root() / "target/other.bin"), "outside");
    // Each name is looked up exactly as listed, with "./" or a path through the link.
    for (const char* name : {"a.pak", "data/b.pak", "./data/maps/deeper/d.dat", "linked/e.pak"})
    {
        EXPECT_FALSE(Marked(manager, name)) << name << " was valid: nothing to fetch";
        EXPECT_EQ(ReadFile(name), content) << name;
    }
    EXPECT_FALSE(Marked(manager, "data\\maps\\c.idx"));
    EXPECT_TRUE(Marked(manager, "data/maps/stale.pak"));
    EXPECT_TRUE(Marked(manager, "data/maps/missing.pak"));
    EXPECT_TRUE(Marked(manager, "blocking/f.pak"));
    // Only stale.pak, missing.pak and blocking/f.pak are marked, each listed at 6 bytes: 18.
    EXPECT_EQ(manager.GetTotalSize(), 3 * content.size());
}

TEST_F(FileCheck, UnreadLinesProtectTheirArchivesFromTheStrayRule)
{
    WriteFile("listed.pak", "listed");
    WriteFile("huge.pak", "the player's");
    WriteFile("data/odd.idx", "the player's");
    WriteFile("stray.pak", "stray");
    Access::PatchList(manager) = {Entry("listed.pak", "listed")};
    // Unread names keep the same forms as listed ones: data\\odd.idx protects data/odd.idx.
    Access::UnreadNames(manager) = {"huge.pak", "data\\odd.idx"};
    EXPECT_EQ(manager.CheckFilesTask(), EResult::Success);
    EXPECT_EQ(ReadFile("huge.pak"), "the player's");
    EXPECT_EQ(ReadFile("data/odd.idx"), "the player's");
    EXPECT_FALSE(fs::exists("stray.pak")) << "the rule still applies to what no line names";
    EXPECT_EQ(manager.GetTotalSize(), 0u) << "an unread line is no entry: nothing to fetch";
}

TEST_F(FileCheck, RemovesDownloadsAKilledRunLeftBehind)
{
    WriteFile("game.dat", "game");
    WriteFile("game.dat.rvpart", "half");
    WriteFile("data/world.pak.rvpart", "half");
    // A file named only by the suffix still ends in it and goes.
    WriteFile(".rvpart", "half");
    WriteFile("named.rvpart", "listed under this name");
    WriteFile("notes.rvpart.txt", "another suffix");
    // The suffix rule removes files only, not directories.
    fs::create_directory("folder.rvpart");
    WriteFile(dir.Root() / "outside/far.rvpart", "outside");
    // The walk does not follow this link, so far.rvpart outside is kept.
    fs::create_directory_symlink(dir.Root() / "outside", "linked");
    // The patch list names no archive: the stray-archive rule is off, this one is not.
    Access::PatchList(manager) = {Entry("game.dat", "game"), Entry("named.rvpart", "listed under this name")};
    EXPECT_EQ(manager.CheckFilesTask(), EResult::Success);

    const std::pair<const char*, bool> expected[] = {{"game.dat", true},
                                                     {"game.dat.rvpart", false},
                                                     {"data/world.pak.rvpart", false},
                                                     {"data", true},
                                                     {".rvpart", false},
                                                     {"named.rvpart", true},
                                                     {"notes.rvpart.txt", true},
                                                     {"folder.rvpart", true}};
    for (auto [path, exists] : expected)
        EXPECT_EQ(fs::exists(path), exists) << path;
    EXPECT_EQ(ReadFile(dir.Root() / "outside/far.rvpart"), "outside");
    // game.dat and named.rvpart both match their listings: nothing to fetch.
    EXPECT_EQ(manager.GetTotalSize(), 0u);
}

TEST_F(FileCheck, EmptyPatchListRemovesNoArchive)
{
    WriteFile("game.pak", "a");
    WriteFile("game.idx", "b");
    WriteFile("gone/file.bin", "c");
    Access::DeleteList(manager) = {"./gone"};
    EXPECT_EQ(manager.CheckFilesTask(), EResult::Success);
    EXPECT_TRUE(fs::exists("game.pak"));
    EXPECT_TRUE(fs::exists("game.idx"));
    EXPECT_FALSE(fs::exists("gone")) << "the delete list still applies";
}

TEST_F(FileCheck, DirectoryThatCannotBeOpenedIsSkipped)
{
    WriteFile("locked/inner.pak", "stray but unreachable");
    WriteFile("open/stray.pak", "stray");
    WriteFile("listed.pak", "x");
    // Mode none: the walk can neither list nor enter locked.
    fs::permissions("locked", fs::perms::none);
    Access::PatchList(manager) = {Entry("listed.pak", "x")};
    EResult result;
    {
        WithoutDacOverride unprivileged;
        std::error_code error;
        // The probe runs with reduced rights. If it can still open locked, the check would too and
        // the test shows nothing.
        fs::directory_iterator probe("locked", error);
        if (!error)
        {
            // GTEST_SKIP returns from the test body at once, so the mode is restored here first.
            fs::permissions("locked", fs::perms::owner_all);
            GTEST_SKIP() << "this process reads directories regardless of their mode";
        }
        result = manager.CheckFilesTask();
    }
    fs::permissions("locked", fs::perms::owner_all);
    EXPECT_EQ(result, EResult::Success);
    // open is reached through the walk after locked fails, showing that the walk carried on.
    EXPECT_FALSE(fs::exists("open/stray.pak")) << "the walk went on past the locked directory";
    EXPECT_TRUE(fs::exists("locked/inner.pak"));
}

TEST_F(FileCheck, StateThatCannotBeReadMarksTheFileAndSaysWhy)
{
    WriteFile("fine.pak", "fine");
    WriteFile("locked/a.pak", "fine");
    WriteFile("locked/sub/b.pak", "fine");
    // A link to itself: following it fails with ELOOP.
    fs::create_symlink("loop.pak", "loop.pak");
    WriteFile("file.pak", "fine");
    // A FIFO under a listed name; the error expected on its line is only its own name.
    ASSERT_EQ(::mkfifo("fifo.pak", 0600), 0);
    fs::permissions("locked", fs::perms::none);
    struct Case
    {
        const char* name;
        bool marked;
        const char* error; // what the one line about it says; none when empty
    };
    const Case cases[] = {
        {.name = "fine.pak", .marked = false, .error = ""},
        {.name = "missing.pak", .marked = true, .error = ""},        // absent: no error
        {.name = "file.pak/inner.pak", .marked = true, .error = ""}, // a file where a directory would be
        {.name = "locked/a.pak", .marked = true, .error = "Permission denied"},
        {.name = "locked/sub/b.pak", .marked = true, .error = "Permission denied"},
        {.name = "loop.pak", .marked = true, .error = "Too many levels of symbolic links"},
        {.name = "fifo.pak", .marked = true, .error = "fifo.pak"},
    };
    for (const Case& c : cases)
        Access::PatchList(manager).push_back(Entry(c.name, "fine"));

    // status on a file inside locked fails with EACCES only when search permission is enforced.
    const auto denied = []
    {
        std::error_code error;
        (void)fs::status("locked/a.pak", error);
        return error.value() == EACCES;
    };
    const std::optional<std::string> captured = CheckUnprivileged("locked", denied);
    if (!captured)
        GTEST_SKIP() << "this process searches directories regardless of their mode";
    const std::string& err = *captured;

    // Counts the cases that must be named, to check that nothing else wrote a line.
    std::size_t lines = 0;
    for (const Case& c : cases)
    {
        EXPECT_EQ(Marked(manager, c.name), c.marked) << c.name;
        // Quoting on both sides keeps one name from matching as part of a longer one.
        const std::string quoted = "'" + std::string(c.name) + "'";
        const std::size_t at = err.find(quoted);
        if (*c.error == '\0')
        {
            EXPECT_EQ(at, std::string::npos) << c.name << " is named:\n" << err;
            continue;
        }
        ++lines;
        ASSERT_NE(at, std::string::npos) << c.name << " is not named:\n" << err;
        const std::string line = LineFrom(err, at);
        EXPECT_NE(line.find(c.error), std::string::npos) << line;
        // A second occurrence after the first would mean two lines about one file.
        EXPECT_EQ(err.find(quoted, at + 1), std::string::npos) << c.name << " is named twice:\n" << err;
    }
    // Here four cases have errors (both locked files, loop and fifo), so stderr must hold exactly
    // four lines.
    EXPECT_EQ(static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n')), lines) << err;
    // Read after the restore; under reduced rights the read would fail.
    EXPECT_EQ(ReadFile("locked/a.pak"), "fine") << "the check removes no listed file";
}

TEST_F(FileCheck, RemovalThatFailsSaysSo)
{
    WriteFile("kept/stray.pak", "stray");
    WriteFile("kept/old.bin", "old");
    WriteFile("kept/left.pak.rvpart", "half");
    WriteFile("open/stray.pak", "stray");
    WriteFile("listed.pak", "listed");
    // Read and search only: the entries can be listed and stat'ed but not unlinked.
    fs::permissions("kept", fs::perms::owner_read | fs::perms::owner_exec);
    Access::PatchList(manager) = {Entry("listed.pak", "listed")};
    Access::DeleteList(manager) = {"./kept/old.bin"};
    const auto denied = []
    {
        // Any failure to create counts as denial; the probe is removed again when it succeeds.
        if (::mkdir("kept/probe", 0700) != 0)
            return true;
        ::rmdir("kept/probe");
        return false;
    };
    const std::optional<std::string> captured = CheckUnprivileged("kept", denied);
    if (!captured)
        GTEST_SKIP() << "this process writes directories regardless of their mode";
    const std::string& err = *captured;

    EXPECT_FALSE(fs::exists("open/stray.pak")) << "the other removals went on";
    // One per removal rule: a stray archive, a delete-listed file and a leftover partial download.
    const char* failed[] = {"kept/stray.pak", "kept/old.bin", "kept/left.pak.rvpart"};
    for (const char* path : failed)
    {
        EXPECT_TRUE(fs::exists(path)) << path;
        // The lines name each path with a "./" prefix and a closing quote.
        const std::size_t at = err.find("./" + std::string(path) + "'");
        ASSERT_NE(at, std::string::npos) << path << " is not named:\n" << err;
        EXPECT_NE(LineFrom(err, at).find("Permission denied"), std::string::npos) << LineFrom(err, at);
    }
    // Exactly one line per failed removal: 3.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), std::size(failed)) << err;
}

TEST_F(FileCheck, StopsGameClientsOnlyOnceEveryCheckHasMarked)
{
    WriteFile("up-to-date.pak", "fine");
    {
        StopRecorder stops;
        // With nothing to download, no client is stopped.
        Access::PatchList(manager) = {Entry("up-to-date.pak", "fine")};
        EXPECT_EQ(manager.CheckFilesTask(), EResult::Success);
        EXPECT_TRUE(stops.Names().empty()) << "nothing to replace, nothing stopped";
    }

    // A fresh manager, so no state from the first run carries over.
    UpdateManager second;
    auto& list = Access::PatchList(second);
    list = {Entry("up-to-date.pak", "fine")};
    for (int i = 0; i < 500; ++i)
        list.push_back(Entry("new/" + std::to_string(i) + ".pak", "new"));
    uint64_t totalAtStop = 0;
    // The callback reads the total at the moment of the stop.
    StopRecorder stops([&]() { totalAtStop = second.GetTotalSize(); });
    EXPECT_EQ(second.CheckFilesTask(), EResult::Success);
    EXPECT_EQ(stops.Names(), std::vector<std::string>{"Runeva.exe"});
    // 500 new entries at 3 bytes each: 1500 must already be summed when the stop happens, and the
    // vector comparison shows it happened once.
    EXPECT_EQ(totalAtStop, 500u * 3) << "the stop came before every check had marked its file";
}

TEST_F(FileCheck, JobThatFailsMarksItsFileAndSaysSo)
{
    WriteFile("good.pak", "good");
    WriteFile("unreadable.pak", "bad!");
    WriteFile("also-good.pak", "also");
    auto& list = Access::PatchList(manager);
    list = {Entry("good.pak", "good"), Entry("unreadable.pak", "bad!"), Entry("also-good.pak", "also")};
    // Replacing the hash lets one job fail without touching file modes.
    Access::HashFunction(manager) = [](const fs::path& path) -> uint64_t
    {
        // All three files match their listed sizes, so each one reaches the hash function.
        if (path.filename() == "unreadable.pak")
            throw std::bad_alloc();
        return HashFile(path);
    };

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(manager.CheckFilesTask(), EResult::Success);
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(Marked(manager, "unreadable.pak"));
    EXPECT_FALSE(Marked(manager, "good.pak"));
    EXPECT_FALSE(Marked(manager, "also-good.pak"));
    // Only unreadable.pak is marked; "bad!" is 4 bytes.
    EXPECT_EQ(manager.GetTotalSize(), 4u);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("unreadable.pak"), std::string::npos) << err;
    // what() text is implementation-defined, so it is taken from a fresh object rather than
    // written out.
    EXPECT_NE(err.find(std::bad_alloc().what()), std::string::npos) << err;
    EXPECT_TRUE(fs::exists("unreadable.pak")) << "the check itself removes no listed file";
}

TEST_F(FileCheck, PrunesWithoutPoolJobs)
{
    // 2,000 listed files; the walk meets them, 20 directories and 2,000 stray archives.
    auto& list = Access::PatchList(manager);
    for (int i = 0; i < 2000; ++i)
    {
        // i % 20 spreads the files over d0 to d19, 100 listed files and 100 stray ones each.
        const std::string dirName = "d" + std::to_string(i % 20) + "/";
        const std::string content = "file " + std::to_string(i);
        WriteFile(dirName + std::to_string(i) + ".pak", content);
        WriteFile(dirName + "stray" + std::to_string(i) + ".idx", content);
        list.push_back(Entry(dirName + std::to_string(i) + ".pak", content));
    }
    const uint64_t before = ThreadPool::JobsQueuedInProcess();
    EXPECT_EQ(manager.CheckFilesTask(), EResult::Success);
    // The counter is process-wide, so only the difference across this one call is compared.
    EXPECT_EQ(ThreadPool::JobsQueuedInProcess() - before, GetWorkerThreadCount())
        << "one job per worker, which takes the listed files in chunks; none for the walk";
    EXPECT_EQ(manager.GetTotalSize(), 0u);
    std::size_t left = 0;
    for (const auto& entry : fs::recursive_directory_iterator("."))
        left += entry.is_regular_file() ? 1 : 0;
    // 4000 files were written and 2000 are left: exactly the listed .pak files.
    EXPECT_EQ(left, 2000u) << "every stray archive went, every listed file stayed";
}

TEST_F(FileCheck, ClosedLauncherTakesNoNewFile)
{
    // The launcher closes while the fifth file is hashed: the files after it are not examined, no
    // client is stopped and nothing is removed.
    auto& list = Access::PatchList(manager);
    for (int i = 0; i < 200; ++i)
    {
        // "old" and "new" are both 3 bytes, so every file passes the size test and must be hashed.
        WriteFile(std::to_string(i) + ".pak", "old");
        list.push_back(Entry(std::to_string(i) + ".pak", "new"));
    }
    WriteFile("stray.pak", "stray");
    // Static so the captureless lambda can reach it; reset because it outlives a single run of the
    // test.
    static std::atomic<int> hashed;
    hashed = 0;
    Access::HashFunction(manager) = [](const fs::path& path) -> uint64_t
    {
        // fetch_add returns the old count, so 4 means the fifth hash.
        if (hashed.fetch_add(1) == 4)
            isRunning.exchange(0);
        return HashFile(path);
    };
    StopRecorder stops;
    (void)manager.CheckFilesTask();
    const int hashedAtClose = hashed.load();
    // Raised again so the rest of this test and its teardown see the launcher running.
    isRunning.exchange(1);
    // Workers already past their look at `isRunning` finish the file they took.
    EXPECT_LE(hashedAtClose, 4 + static_cast<int>(GetWorkerThreadCount()));
    EXPECT_TRUE(stops.Names().empty());
    // An interrupted check removes no stray archive.
    EXPECT_TRUE(fs::exists("stray.pak"));
}

TEST_F(FileCheck, TooLittleFreeSpaceFails)
{
    // Far more than any test machine's disk holds.
    auto& list = Access::PatchList(manager);
    for (int i = 0; i < 20000; ++i)
        list.push_back({"huge/f" + std::to_string(i) + ".pak", 4294967295u, 1, false});
    EXPECT_EQ(manager.CheckFilesTask(), EResult::Failure);
    // 20000ull keeps the expected product in 64 bits. The total is still summed when the space
    // check fails.
    EXPECT_EQ(manager.GetTotalSize(), 20000ull * 4294967295ull);
}
