// The file check on real files: which entries are marked, what is removed, game clients, free
// space, directories the walk cannot open, failing jobs and a launcher closed meanwhile.

#include "UpdateTestSupport.h"
#include "core/Running.h"
#include "update/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <set>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Access = UpdateManagerTestAccess;
using EResult = UpdateManager::EResult;

namespace
{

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
    WithoutDacOverride()
    {
        if (::geteuid() != 0)
            return;
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;
        if (::syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped = ::syscall(SYS_capset, &header, reduced) == 0;
    }
    ~WithoutDacOverride()
    {
        if (dropped)
            ::syscall(SYS_capset, &header, saved);
    }

private:
    __user_cap_header_struct header{};
    __user_cap_data_struct saved[2]{};
    bool dropped = false;
};

class FileCheck : public ::testing::Test
{
protected:
    void SetUp() override { isRunning.exchange(1); }
    TempWorkDir dir;
    BoxRecorder boxes;
    UpdateManager manager;
};

} // namespace

TEST_F(FileCheck, MarksMissingAndChangedFilesOnly)
{
    const std::string content = RandomBytes(20000, 1);
    std::string changed = content;
    changed[12345] ^= 0x01;
    WriteFile("same.pak", content);
    WriteFile("longer.pak", content + "x");
    WriteFile("shorter.pak", content.substr(1));
    WriteFile("changed.pak", changed);
    WriteFile("data/backslash.idx", content);
    fs::create_directory("dir-as-empty-file");
    fs::create_directory("dir-as-file");
    auto& list = Access::PatchList(manager);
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
    EXPECT_EQ(manager.GetTotalSize(), 3 * 20000u + 10) << "listed sizes of the marked entries";
    // Parents of a missing file are made by the check.
    EXPECT_TRUE(fs::is_directory("missing/deep/er"));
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

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, "watched", IN_OPEN), 0);
    EXPECT_EQ(manager.CheckFilesTask(), EResult::Success);

    std::set<std::string> opened;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + got;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->len > 0)
                opened.insert(event->name);
            p += sizeof(inotify_event) + event->len;
        }
    ::close(watch);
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
    WriteFile("x.PAK", content);
    WriteFile("x.Idx", content);
    WriteFile("notes.txt", content);
    fs::create_directory("y.pak");
    // Delete list.
    WriteFile("old/a.bin", content);
    WriteFile("old/inner/b.pak", content);
    // Unlisted archives below a delete-listed directory go with it, not on their own: removing
    // them meanwhile would make the directory's removal stop at the gap.
    for (int i = 0; i < 100; ++i)
        WriteFile("old/many/" + std::to_string(i) + ".pak", content);
    WriteFile("gone/inner/c.pak", content);
    WriteFile("cr/c.bin", content);
    WriteFile("bin/old.dll", content);
    // A link to a directory outside: the link goes, the target and its content stay.
    WriteFile(dir.Root() / "target/keep.pak", content);
    fs::create_directory_symlink(dir.Root() / "target", "linked");
    // A link to an unlisted archive counts as an archive; only the link goes.
    WriteFile(dir.Root() / "outside.pak", content);
    fs::create_symlink(dir.Root() / "outside.pak", "link.pak");

    Access::PatchList(manager) = {Entry("x.pak", content), Entry("data\\z.idx", content),
                                  Entry("./w.pak", content)};
    Access::DeleteList(manager) = {"./old",    "./cr\r", "./nothing-here", "./bin/old.dll",
                                   "./linked", "./gone", "./gone/inner"};
    EXPECT_EQ(manager.CheckFilesTask(), EResult::Success);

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
    fs::permissions("locked", fs::perms::none);
    Access::PatchList(manager) = {Entry("listed.pak", "x")};
    EResult result;
    {
        WithoutDacOverride unprivileged;
        std::error_code error;
        fs::directory_iterator probe("locked", error);
        if (!error)
        {
            fs::permissions("locked", fs::perms::owner_all);
            GTEST_SKIP() << "this process reads directories regardless of their mode";
        }
        result = manager.CheckFilesTask();
    }
    fs::permissions("locked", fs::perms::owner_all);
    EXPECT_EQ(result, EResult::Success);
    EXPECT_FALSE(fs::exists("open/stray.pak")) << "the walk went on past the locked directory";
    EXPECT_TRUE(fs::exists("locked/inner.pak"));
}

TEST_F(FileCheck, StopsGameClientsOnlyOnceEveryCheckHasMarked)
{
    WriteFile("up-to-date.pak", "fine");
    {
        StopRecorder stops;
        Access::PatchList(manager) = {Entry("up-to-date.pak", "fine")};
        EXPECT_EQ(manager.CheckFilesTask(), EResult::Success);
        EXPECT_TRUE(stops.Names().empty()) << "nothing to replace, nothing stopped";
    }

    UpdateManager second;
    auto& list = Access::PatchList(second);
    list = {Entry("up-to-date.pak", "fine")};
    for (int i = 0; i < 500; ++i)
        list.push_back(Entry("new/" + std::to_string(i) + ".pak", "new"));
    uint64_t totalAtStop = 0;
    StopRecorder stops([&]() { totalAtStop = second.GetTotalSize(); });
    EXPECT_EQ(second.CheckFilesTask(), EResult::Success);
    EXPECT_EQ(stops.Names(), std::vector<std::string>{"Runeva.exe"});
    EXPECT_EQ(totalAtStop, 500u * 3) << "the stop came before every check had marked its file";
}

TEST_F(FileCheck, JobThatFailsMarksItsFileAndSaysSo)
{
    WriteFile("good.pak", "good");
    WriteFile("unreadable.pak", "bad!");
    WriteFile("also-good.pak", "also");
    auto& list = Access::PatchList(manager);
    list = {Entry("good.pak", "good"), Entry("unreadable.pak", "bad!"), Entry("also-good.pak", "also")};
    Access::HashFunction(manager) = [](const fs::path& path) -> uint64_t
    {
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
    EXPECT_EQ(manager.GetTotalSize(), 4u);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("unreadable.pak"), std::string::npos) << err;
    EXPECT_NE(err.find(std::bad_alloc().what()), std::string::npos) << err;
    EXPECT_TRUE(fs::exists("unreadable.pak")) << "the check itself removes no listed file";
}

TEST_F(FileCheck, PrunesWithoutPoolJobs)
{
    // 2,000 listed files; the walk meets them, 20 directories and 2,000 stray archives.
    auto& list = Access::PatchList(manager);
    for (int i = 0; i < 2000; ++i)
    {
        const std::string dirName = "d" + std::to_string(i % 20) + "/";
        const std::string content = "file " + std::to_string(i);
        WriteFile(dirName + std::to_string(i) + ".pak", content);
        WriteFile(dirName + "stray" + std::to_string(i) + ".idx", content);
        list.push_back(Entry(dirName + std::to_string(i) + ".pak", content));
    }
    const uint64_t before = ThreadPool::JobsQueuedInProcess();
    EXPECT_EQ(manager.CheckFilesTask(), EResult::Success);
    EXPECT_EQ(ThreadPool::JobsQueuedInProcess() - before, 2000u) << "one job per listed file, none more";
    EXPECT_EQ(manager.GetTotalSize(), 0u);
    std::size_t left = 0;
    for (const auto& entry : fs::recursive_directory_iterator("."))
        left += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(left, 2000u) << "every stray archive went, every listed file stayed";
}

TEST_F(FileCheck, ClosedLauncherTakesNoNewFile)
{
    // The launcher closes while the fifth file is hashed: the files after it are not examined, no
    // client is stopped and nothing is removed.
    auto& list = Access::PatchList(manager);
    for (int i = 0; i < 200; ++i)
    {
        WriteFile(std::to_string(i) + ".pak", "old");
        list.push_back(Entry(std::to_string(i) + ".pak", "new"));
    }
    WriteFile("stray.pak", "stray");
    static std::atomic<int> hashed;
    hashed = 0;
    Access::HashFunction(manager) = [](const fs::path& path) -> uint64_t
    {
        if (hashed.fetch_add(1) == 4)
            isRunning.exchange(0);
        return HashFile(path);
    };
    StopRecorder stops;
    (void)manager.CheckFilesTask();
    const int hashedAtClose = hashed.load();
    isRunning.exchange(1);
    // Workers already past their look at `isRunning` finish the file they took.
    EXPECT_LE(hashedAtClose, 4 + static_cast<int>(GetWorkerThreadCount()));
    EXPECT_TRUE(stops.Names().empty());
    EXPECT_TRUE(fs::exists("stray.pak"));
}

TEST_F(FileCheck, TooLittleFreeSpaceFails)
{
    // Far more than any test machine's disk holds.
    auto& list = Access::PatchList(manager);
    for (int i = 0; i < 20000; ++i)
        list.push_back({"huge/f" + std::to_string(i) + ".pak", 4294967295u, 1, false});
    EXPECT_EQ(manager.CheckFilesTask(), EResult::Failure);
    EXPECT_EQ(manager.GetTotalSize(), 20000ull * 4294967295ull);
}
