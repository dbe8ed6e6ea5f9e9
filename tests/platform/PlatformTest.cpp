/*
 * Tests the platform layer against real processes: starting a program detached, message boxes
 * through dialog programs, opening web addresses, stopping processes by name, free disk space, and
 * comparing names while ignoring ASCII case. Most tests copy the probe program under the name that
 * a platform call will run. Environment variables point the probe at a temporary directory, and
 * the test reads back the record it writes there to see its arguments, working directory and
 * inherited token. ScopedEnv and ScopedChdir make the environment and working-directory changes,
 * so each test gets them undone when it ends. The tests that stop processes by name run again
 * inside a private PID namespace, and several tests also check that no ended child is left
 * uncollected.
 */
#include "platform/Platform.h"

#include "platform/ProcessTestSupport.h"

#include <future>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <sys/statvfs.h>

using namespace testsupport;
using namespace std::chrono_literals;

namespace
{

// Path of the probe executable, fixed at build time. Every fake program in these tests is a copy
// of it.
const fs::path kProbe = RUNEVA_PROCESS_PROBE;

// ---------------------------------------------------------------------------------------------
// Starting programs

TEST(SpawnDetached, StartsExactlyThePathWithNoArguments)
{
    TempDir dir;
    // Placed in the working directory so that the relative path ./tool.exe resolves to this copy.
    CopyExecutable(kProbe, dir.path() / "tool.exe");
    ScopedChdir cd(dir.path());
    // The probe writes this variable into its token field, which shows that the child got the
    // parent's environment.
    ScopedEnv token("RUNEVA_PROBE_TOKEN", "inherited");

    ASSERT_TRUE(platform::SpawnDetached("./tool.exe"));
    // SpawnDetached does not wait, so the record is polled for. The probe renames its record into
    // place only after writing it whole, so a count of one means a complete record.
    ASSERT_TRUE(WaitUntil([&] { return ReadProbeRecords(dir.path()).size() == 1; }));
    const ProbeRecord r = ReadProbeRecords(dir.path()).front();
    // argv holds only the path, exactly as it was passed. No arguments are added.
    EXPECT_EQ(r.args, std::vector<std::string>{"./tool.exe"});
    // Compared through canonical because the child reports its working directory with links
    // resolved, while the temporary path may pass through one.
    EXPECT_EQ(fs::path(r.cwd), fs::canonical(dir.path()));
    EXPECT_EQ(r.token, "inherited");
}

// Every path here must be refused with false: empty, missing with and without ./, a bare name, a
// directory, and a file without the execute bit.
TEST(SpawnDetached, FailsForWhatCannotBeStarted)
{
    TempDir dir;
    ScopedChdir cd(dir.path());
    fs::create_directory(dir.path() / "folder.exe");
    WriteFile(dir.path() / "plain.txt", "not a program");
    // A bare name is not searched for along PATH: "sleep" names ./sleep, which does not exist.
    for (const std::string path :
         {"", "./missing.exe", "missing.exe", "sleep", "./folder.exe", "./plain.txt"})
        EXPECT_FALSE(platform::SpawnDetached(path)) << "'" << path << "'";
    // A refused start must leave no ended child uncollected.
    EXPECT_TRUE(ZombieChildren().empty());
}

TEST(SpawnDetached, DoesNotHandOverOpenDescriptors)
{
    TempDir dir;
    CopyExecutable(kProbe, dir.path() / "tool.exe");
    ScopedChdir cd(dir.path());
    // A descriptor without close-on-exec, as a library might leave one.
    const int fd = open(".", O_RDONLY | O_DIRECTORY);
    // Descriptors 0 to 2 are the standard streams. The opened descriptor must come after them, or
    // the check below proves nothing.
    ASSERT_GE(fd, 3);
    // The gate keeps the probe alive until the go file appears, which leaves time to look at its
    // descriptors under /proc.
    ScopedEnv gate("RUNEVA_PROBE_GATE", (dir.path() / "go").string());

    ASSERT_TRUE(platform::SpawnDetached("./tool.exe"));
    // The probe waits at the gate; meanwhile look at its descriptors.
    std::optional<pid_t> child;
    // Finds the child by scanning /proc for a process whose exe link resolves to the copied tool.
    // Entries that are not processes, or that cannot be read, give an error code and an empty
    // path, and that never matches.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            for (const auto& entry : fs::directory_iterator("/proc"))
            {
                std::error_code ec;
                if (fs::read_symlink(entry.path() / "exe", ec) == fs::canonical(dir.path() / "tool.exe"))
                {
                    // The name of the matching /proc entry is the child's pid.
                    child = static_cast<pid_t>(std::stol(entry.path().filename().string()));
                    return true;
                }
            }
            return false;
        }));
    std::error_code ec;
    // The child must not have the same descriptor number open. The error_code keeps a vanished
    // /proc entry from throwing.
    EXPECT_FALSE(fs::exists(fs::path("/proc") / std::to_string(*child) / "fd" / std::to_string(fd), ec));
    // Opening the gate lets the probe write its record and end. Waiting for that record keeps the
    // probe from running past the test.
    WriteFile(dir.path() / "go", "");
    close(fd);
    EXPECT_TRUE(WaitUntil([&] { return ReadProbeRecords(dir.path()).size() == 1; }));
}

// ---------------------------------------------------------------------------------------------
// Message boxes through the dialog programs. Fake dialogs (copies of the probe) record their
// arguments; no real display is needed.

struct DialogCase
{
    // Printed through PrintTo as the case's name in test output.
    const char* why;
    std::vector<std::string> programs; // fake programs put in the PATH directory
    bool relativePath;                 // PATH names that directory only relative to the working directory
    // The value for DISPLAY. nullopt unsets it, so no display is available.
    std::optional<std::string> display;
    // The exit code the fake dialog ends with, passed through RUNEVA_PROBE_EXIT.
    const char* exitCode;
    platform::MessageBoxIcon icon;
    std::vector<std::string> expectedArgs; // after the program path; empty: no dialog program ran
    // Whether the message must appear on stderr as "caption: text" and a newline. When false,
    // stderr must stay empty.
    bool expectStderr;
};

// Lets gtest print a case by its description instead of a byte dump of the struct.
void PrintTo(const DialogCase& c, std::ostream* os)
{
    *os << c.why;
}

class MessageBoxDialogs : public ::testing::TestWithParam<DialogCase>
{
};

// The text and caption hold command substitutions, backquotes, quotes, a dollar variable and
// markup. They must reach the dialog unchanged as single arguments, and if a shell interpreted
// them, a file named pwned would appear.
const std::string kText = "Disk full; $(touch pwned) `id` <b>&amp; \"quoted\"";
const std::string kCaption = "Error -- $HOME";

TEST_P(MessageBoxDialogs, PassesCaptionAndTextAsSeparateArguments)
{
    const DialogCase& c = GetParam();
    TempDir dir;
    const fs::path bin = dir.path() / "bin";
    fs::create_directory(bin);
    for (const auto& program : c.programs)
        CopyExecutable(kProbe, bin / program);
    ScopedChdir cd(dir.path());
    // With relativePath, PATH is "bin", which reaches the same directory only through the working
    // directory.
    ScopedEnv path("PATH", c.relativePath ? std::string("bin") : bin.string());
    ScopedEnv display("DISPLAY", c.display);
    // Unset so that only DISPLAY decides whether a display is present.
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    ScopedEnv probeDir("RUNEVA_PROBE_DIR", dir.path().string());
    ScopedEnv exitCode("RUNEVA_PROBE_EXIT", std::string(c.exitCode));

    ::testing::internal::CaptureStderr();
    // ShowMessageBox blocks, so when it returns, the fake dialog has already written its record.
    const int result = platform::ShowMessageBox(c.icon, kText, kCaption);
    const std::string err = ::testing::internal::GetCapturedStderr();

    // Every case, including a cancelled or failing dialog and the stderr fallback, returns kIdOk.
    EXPECT_EQ(result, platform::kIdOk);
    // The box has been dismissed when the call returns: every dialog program has ended.
    const auto records = ReadProbeRecords(dir.path());
    if (c.expectedArgs.empty())
    {
        EXPECT_TRUE(records.empty());
    }
    else
    {
        ASSERT_EQ(records.size(), 1u);
        // Leaves out argv[0], the path the dialog was started by, which is checked on its own
        // below.
        std::vector<std::string> args(records[0].args.begin() + 1, records[0].args.end());
        EXPECT_EQ(args, c.expectedArgs);
        // The dialog must be run by its absolute path in bin. For example, with both programs
        // present, zenity is the one that runs.
        EXPECT_EQ(fs::path(records[0].args[0]).parent_path(), bin);
    }
    if (c.expectStderr)
        EXPECT_EQ(err, kCaption + ": " + kText + "\n");
    else
        EXPECT_EQ(err, "");
    // No shell expanded the $(touch pwned) in the text.
    EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
    // Running the dialog must leave no ended child uncollected.
    EXPECT_TRUE(ZombieChildren().empty());
}

using platform::MessageBoxIcon;
// Nine cases. zenity is chosen over kdialog and gets --title=, --text= and --no-markup. kdialog
// gets the caption and text as separate arguments. Exit code 1 still counts as OK, while 255 also
// prints to stderr. No display, no dialog program, or a PATH that names bin only relatively leaves
// stderr alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBoxDialogs,
    ::testing::Values(
        DialogCase{.why = "zenity error box",
                   .programs = {"zenity", "kdialog"},
                   .relativePath = false,
                   .display = ":7",
                   .exitCode = "0",
                   .icon = MessageBoxIcon::Error,
                   .expectedArgs = {"--error", "--title=" + kCaption, "--text=" + kText, "--no-markup"},
                   .expectStderr = false},
        DialogCase{.why = "zenity info box",
                   .programs = {"zenity"},
                   .relativePath = false,
                   .display = ":7",
                   .exitCode = "0",
                   .icon = MessageBoxIcon::Information,
                   .expectedArgs = {"--info", "--title=" + kCaption, "--text=" + kText, "--no-markup"},
                   .expectStderr = false},
        DialogCase{.why = "closed without OK still counts as OK",
                   .programs = {"zenity"},
                   .relativePath = false,
                   .display = ":7",
                   .exitCode = "1",
                   .icon = MessageBoxIcon::Error,
                   .expectedArgs = {"--error", "--title=" + kCaption, "--text=" + kText, "--no-markup"},
                   .expectStderr = false},
        DialogCase{.why = "kdialog when zenity is absent",
                   .programs = {"kdialog"},
                   .relativePath = false,
                   .display = ":7",
                   .exitCode = "0",
                   .icon = MessageBoxIcon::Error,
                   .expectedArgs = {"--title", kCaption, "--error", kText},
                   .expectStderr = false},
        DialogCase{.why = "kdialog info box",
                   .programs = {"kdialog"},
                   .relativePath = false,
                   .display = ":7",
                   .exitCode = "0",
                   .icon = MessageBoxIcon::Information,
                   .expectedArgs = {"--title", kCaption, "--msgbox", kText},
                   .expectStderr = false},
        DialogCase{.why = "a dialog that fails falls back to stderr",
                   .programs = {"zenity"},
                   .relativePath = false,
                   .display = ":7",
                   .exitCode = "255",
                   .icon = MessageBoxIcon::Error,
                   .expectedArgs = {"--error", "--title=" + kCaption, "--text=" + kText, "--no-markup"},
                   .expectStderr = true},
        DialogCase{.why = "no display: stderr only",
                   .programs = {"zenity", "kdialog"},
                   .relativePath = false,
                   .display = std::nullopt,
                   .exitCode = "0",
                   .icon = MessageBoxIcon::Error,
                   .expectedArgs = {},
                   .expectStderr = true},
        DialogCase{.why = "no dialog program: stderr",
                   .programs = {},
                   .relativePath = false,
                   .display = ":7",
                   .exitCode = "0",
                   .icon = MessageBoxIcon::Information,
                   .expectedArgs = {},
                   .expectStderr = true},
        DialogCase{.why = "relative PATH entries are not searched",
                   .programs = {"zenity"},
                   .relativePath = true,
                   .display = ":7",
                   .exitCode = "0",
                   .icon = MessageBoxIcon::Error,
                   .expectedArgs = {},
                   .expectStderr = true}),
    [](const ::testing::TestParamInfo<DialogCase>& param) { return "case" + std::to_string(param.index); });

// The gate holds the fake zenity open until the dismiss file is written. The call must still be
// pending after 300 ms and return kIdOk once the file appears.
TEST(MessageBox, BlocksUntilTheDialogEnds)
{
    TempDir dir;
    const fs::path bin = dir.path() / "bin";
    // CopyExecutable creates the bin directory on the way.
    CopyExecutable(kProbe, bin / "zenity");
    ScopedEnv path("PATH", bin.string());
    ScopedEnv display("DISPLAY", ":7");
    ScopedEnv probeDir("RUNEVA_PROBE_DIR", dir.path().string());
    ScopedEnv gate("RUNEVA_PROBE_GATE", (dir.path() / "dismiss").string());

    // Runs on its own thread because the call blocks. The future then shows whether it has
    // returned.
    auto box = std::async(std::launch::async,
                          [] { return platform::ShowMessageBox(MessageBoxIcon::Error, "text", "caption"); });
    EXPECT_EQ(box.wait_for(300ms), std::future_status::timeout);
    WriteFile(dir.path() / "dismiss", "");
    ASSERT_EQ(box.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(box.get(), platform::kIdOk);
}

TEST(MessageBox, RecorderTakesThePlaceOfDialogsUntilCleared)
{
    struct Shown
    {
        MessageBoxIcon icon;
        std::string text, caption;
    };
    std::vector<Shown> shown;
    // While a handler is set, ShowMessageBox calls it instead of showing anything and returns its
    // value, here 42.
    platform::SetMessageBoxHandler(
        [&](MessageBoxIcon icon, const std::string& text, const std::string& caption)
        {
            shown.push_back({icon, text, caption});
            return 42;
        });
    EXPECT_EQ(platform::ShowMessageBox(MessageBoxIcon::Information, "hello", "Update"), 42);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, MessageBoxIcon::Information);
    EXPECT_EQ(shown[0].text, "hello");
    EXPECT_EQ(shown[0].caption, "Update");

    // An empty function clears the handler. With no display, the call then falls back to stderr,
    // and the recorder receives no second call.
    platform::SetMessageBoxHandler({});
    ScopedEnv display("DISPLAY", std::nullopt);
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(platform::ShowMessageBox(MessageBoxIcon::Error, "after", "Error"), platform::kIdOk);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: after\n");
    EXPECT_EQ(shown.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Web addresses

TEST(OpenUrl, HandsTheAddressToTheBrowserAsOneArgument)
{
    // The test drives the system xdg-open, so it is skipped when that program is absent.
    const auto opener = RunAndCapture({"sh", "-c", "command -v xdg-open"});
    if (!opener)
        GTEST_SKIP() << "xdg-open is not installed";
    TempDir dir;
    CopyExecutable(kProbe, dir.path() / "browser");
    ScopedChdir cd(dir.path());
    // xdg-open without a desktop hands the address to $BROWSER.
    ScopedEnv browser("BROWSER", (dir.path() / "browser").string());
    // These three are unset so that xdg-open finds no desktop, the situation the comment above
    // relies on.
    ScopedEnv display("DISPLAY", std::nullopt);
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", std::nullopt);
    ScopedEnv probeDir("RUNEVA_PROBE_DIR", dir.path().string());

    // Holds spaces, a semicolon, command substitutions, an ampersand and a pipe. A shell would
    // split the address or run parts of it, so one unchanged argument shows that no shell took
    // part.
    const std::string address = "http://127.0.0.1:9/a b;c$(touch pwned)&d=`touch pwned2`|x";
    platform::OpenUrl(address);
    ASSERT_TRUE(WaitUntil([&] { return ReadProbeRecords(dir.path()).size() == 1; }));
    const ProbeRecord r = ReadProbeRecords(dir.path()).front();
    // Two arguments: argv[0] and the address.
    ASSERT_EQ(r.args.size(), 2u);
    EXPECT_EQ(r.args[1], address);
    EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
    EXPECT_FALSE(fs::exists(dir.path() / "pwned2"));
    // OpenUrl may return before its helper processes end, so their collection is waited for.
    EXPECT_TRUE(WaitUntil([] { return ZombieChildren().empty(); }));
}

// ---------------------------------------------------------------------------------------------
// Stopping processes by name. The real stop reaches every process of this user by that name, so
// the tests of it run again in a PID namespace of their own, where the only processes are the
// ones they start.

// The first process of a PID namespace is 1: in one made for the test, this program.
bool InOwnPidNamespace()
{
    return getpid() == 1;
}

// Runs the current test again, alone, in a new PID namespace with its own /proc (made by the
// script, for root without a user namespace, so that other users exist there too), and reports
// its outcome as this test's.
void RunInOwnPidNamespace()
{
    // The script runs the given command in the new namespace. Running "true" first shows whether
    // the script can work here at all, and if not, its output becomes the reason for the skip.
    std::vector<std::string> command = {"sh", RUNEVA_PRIVATE_PIDS_SCRIPT};
    std::vector<std::string> probe = command;
    probe.push_back("true");
    const auto probed = RunCollecting(probe, true);
    if (!probed || !WIFEXITED(probed->status) || WEXITSTATUS(probed->status) != 0)
        GTEST_SKIP() << (probed ? probed->output : "the namespace script did not run");
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Runs this same test binary, filtered to the current test only. Inside the namespace getpid
    // is 1, so the test takes its real path.
    command.push_back(fs::read_symlink("/proc/self/exe").string());
    command.push_back(std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name());
    // Allowed up to 120 s. A run that takes longer is killed and yields nullopt.
    const auto run = RunCollecting(command, true, 120s);
    ASSERT_TRUE(run.has_value()) << "the test in its own PID namespace did not end";
    // A skip inside the namespace is reported as a skip here, not as a pass.
    if (run->output.find("[  SKIPPED ]") != std::string::npos)
        GTEST_SKIP() << run->output;
    EXPECT_TRUE(WIFEXITED(run->status) && WEXITSTATUS(run->status) == 0) << run->output;
}

// Starts `argv` as a child running as `user` (real and effective ids alike); -1 when it cannot.
pid_t StartChildAs(const passwd& user, const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // A close-on-exec pipe reports how exec went. A successful execv closes the write end with
    // nothing written, so the parent reads end of file. A failure writes errno first.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0)
    {
        // Only calls that are safe after fork() in a program with threads.
        if (setgroups(0, nullptr) == 0 && setresgid(user.pw_gid, user.pw_gid, user.pw_gid) == 0 &&
            setresuid(user.pw_uid, user.pw_uid, user.pw_uid) == 0)
            execv(args[0], args.data());
        // Reached only when setgroups, setresgid, setresuid or execv fails. The child sends errno
        // and leaves through _exit, so no exit handlers run in the forked copy.
        const int error = errno;
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
    }
    // The parent closes its own write end so that its read can end once the child's copy closes at
    // exec or exit.
    close(report[1]);
    int error = 0;
    // A failed fork, or any bytes read, means failure. A child that was forked is then reaped so
    // that it does not linger.
    const bool failed = pid < 0 || read(report[0], &error, sizeof error) > 0;
    close(report[0]);
    if (failed && pid > 0)
        waitpid(pid, nullptr, 0);
    return failed ? -1 : pid;
}

TEST(KillProcessesByName, StopsEveryCopyWhateverItsCaseAndNothingElse)
{
    // Outside its own namespace, the test hands itself to the runner and reports that run's
    // outcome.
    if (!InOwnPidNamespace())
        return RunInOwnPidNamespace();
    TempDir dir;
    struct Copy
    {
        fs::path path;
        bool stopped;
        pid_t pid = -1;
    };
    std::vector<Copy> copies = {
        {.path = dir.path() / "a" / "Runeva.exe", .stopped = true},
        {.path = dir.path() / "b" / "RUNEVA.EXE", .stopped = true},
        {.path = dir.path() / "c" / "runeva.exe", .stopped = true},
        {.path = dir.path() / "d" / "Runeva.exe2", .stopped = false},
        {.path = dir.path() / "e" / "xRuneva.exe", .stopped = false},
        {.path = dir.path() / "f" / "Runeva", .stopped = false},
        {.path = dir.path() / "Runeva.exe" / "sleep",
         .stopped = false}, // the name of a folder on the way does not count
    };
    for (auto& c : copies)
    {
        // Copies of sleep set to run for 30 s outlast the stop and the checks that follow.
        CopyExecutable("/bin/sleep", c.path);
        c.pid = StartChild({c.path.string(), "30"});
        ASSERT_GT(c.pid, 0) << c.path;
    }
    // A running program whose file has gone still has its name.
    const fs::path removed = dir.path() / "g" / "Runeva.exe";
    CopyExecutable("/bin/sleep", removed);
    copies.push_back({removed, true, StartChild({removed.string(), "30"})});
    ASSERT_GT(copies.back().pid, 0);
    // Removing the file after the start leaves the process running under its name, and the stop
    // must still count it.
    fs::remove(removed);

    // 4 is the three letter-case variants plus the removed file's process. The name must equal the
    // whole base name ignoring case, so a longer name, a prefix, a missing extension or a folder
    // name does not match.
    EXPECT_EQ(platform::KillProcessesByName("Runeva.exe"), 4);

    for (auto& c : copies)
    {
        if (c.stopped)
        {
            const auto status = WaitChild(c.pid);
            ASSERT_TRUE(status.has_value()) << c.path << " still runs";
            // The stopped copies must have ended by SIGKILL.
            EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << c.path;
        }
        else
        {
            int status = 0;
            // A copy that still runs makes waitpid with WNOHANG return 0. It is then killed and
            // reaped so that nothing outlives the test.
            EXPECT_EQ(waitpid(c.pid, &status, WNOHANG), 0) << c.path << " was stopped";
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
        }
    }
}

TEST(KillProcessesByName, LeavesOtherUsersProcessesAlone)
{
    if (!InOwnPidNamespace())
        return RunInOwnPidNamespace();
    // Needs a user named nobody on the machine, or the test is skipped.
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr)
        GTEST_SKIP() << "this machine has no user nobody";
    TempDir dir;
    const fs::path program = dir.path() / "Runeva.exe";
    CopyExecutable("/bin/sleep", program);
    // nobody must be able to reach and run the copy, so others get read and execute on both the
    // directory and the program.
    fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(program, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    const pid_t theirs = StartChildAs(*nobody, {program.string(), "30"});
    // Running as another user takes privileges. Without them the test is skipped, not failed.
    if (theirs < 0)
        GTEST_SKIP() << "cannot start a process as nobody: that takes root outside a user namespace";
    const pid_t ours = StartChild({program.string(), "30"});
    ASSERT_GT(ours, 0);

    // Only our copy counts. nobody's copy of the same name must survive.
    EXPECT_EQ(platform::KillProcessesByName("Runeva.exe"), 1);

    const auto status = WaitChild(ours);
    ASSERT_TRUE(status.has_value()) << "our own copy still runs";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
    int theirStatus = 0;
    EXPECT_EQ(waitpid(theirs, &theirStatus, WNOHANG), 0) << "another user's copy was stopped";
    kill(theirs, SIGKILL);
    waitpid(theirs, &theirStatus, 0);
}

TEST(KillProcessesByName, RecorderTakesThePlaceOfTheStopUntilCleared)
{
    std::vector<std::string> asked;
    // While set, this handler replaces the stop, and its return value is passed through.
    platform::SetProcessStopHandler(
        [&](const std::string& name)
        {
            asked.push_back(name);
            return 3;
        });
    // The pid in the name keeps any real process from matching.
    const std::string unused = "no-such-program-" + std::to_string(getpid()) + ".exe";
    EXPECT_EQ(platform::KillProcessesByName(unused), 3);
    EXPECT_EQ(asked, std::vector<std::string>{unused});
    // Clearing the handler restores the real stop, which finds nothing for this name and returns
    // 0.
    platform::SetProcessStopHandler({});
    EXPECT_EQ(platform::KillProcessesByName(unused), 0);
    EXPECT_EQ(asked.size(), 1u);
}

TEST(KillProcessesByName, FindsNothingForAnUnusedName)
{
    EXPECT_EQ(platform::KillProcessesByName("no-such-program-" + std::to_string(getpid()) + ".exe"), 0);
}

// ---------------------------------------------------------------------------------------------
// Free space

std::optional<uint64_t> DfAvailable()
{
    // -B1 gives bytes and --output=avail only the available column, so the output is a header line
    // and one number.
    const auto out = RunAndCapture({"df", "-B1", "--output=avail", "."});
    if (!out)
        return std::nullopt;
    std::istringstream in(*out);
    std::string header;
    uint64_t value = 0;
    // Fails when the output is not a header word followed by a number.
    if (!(in >> header >> value))
        return std::nullopt;
    return value;
}

TEST(FreeSpaceOfWorkingDirectory, AgreesWithDfWhereverTheWorkingDirectoryIs)
{
    TempDir dir;
    std::vector<fs::path> places = {dir.path()};
    // /dev/shm, where present, is a second directory to check, which may lie on another file
    // system.
    if (fs::is_directory("/dev/shm"))
        places.push_back("/dev/shm");
    for (const auto& place : places)
    {
        ScopedChdir cd(place);
        const auto ours = platform::FreeSpaceOfWorkingDirectory();
        const auto df = DfAvailable();
        ASSERT_TRUE(ours.has_value()) << place;
        ASSERT_TRUE(df.has_value()) << place;
        // Other programs write meanwhile; the two readings are a moment apart.
        const uint64_t diff = *ours > *df ? *ours - *df : *df - *ours;
        // The tolerance is 64 MiB: uint64_t{64} << 20 is 67,108,864 bytes.
        EXPECT_LE(diff, uint64_t{64} << 20) << place << ": " << *ours << " vs df " << *df;
    }
}

// ---------------------------------------------------------------------------------------------
// Small services

TEST(CompareIgnoreAsciiCase, ComparesBytesWithAsciiLettersFolded)
{
    struct Case
    {
        std::string a, b;
        int sign;
    } cases[] = {
        {.a = "Runeva.exe", .b = "RUNEVA.EXE", .sign = 0},
        {.a = "", .b = "", .sign = 0},
        {.a = "a", .b = "", .sign = 1},
        {.a = "", .b = "a", .sign = -1},
        {.a = "abc", .b = "ABD", .sign = -1},
        {.a = "Z", .b = "a", .sign = 1},  // folded: 'z' > 'a'
        {.a = "[", .b = "a", .sign = -1}, // '[' sits between the cases; lower-case folding puts it before 'a'
        {.a = "\xC9", .b = "\xE9", .sign = -1}, // bytes beyond ASCII are not folded
        {.a = std::string("a\0b", 3), .b = std::string("A\0B", 3), .sign = 0},
        {.a = std::string("a\0b", 3), .b = "a", .sign = 1},
    };
    // The cases with an embedded NUL show that the comparison goes by length and every byte, not
    // by C-string end. For example, "a\0b" is greater than "a".
    for (const auto& c : cases)
    {
        const int r = platform::CompareIgnoreAsciiCase(c.a, c.b);
        // Only the sign of the result is checked, reduced to -1, 0 or 1. A result of 7, for
        // example, gives 1 - 0 = 1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << "'" << c.a << "' vs '" << c.b << "'";
        // Swapping the arguments must flip the sign.
        const int back = platform::CompareIgnoreAsciiCase(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

} // namespace
