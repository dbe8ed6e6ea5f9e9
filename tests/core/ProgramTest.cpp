/*
 * Checks RunProgram by having it start a probe executable copied in as patchupdater.exe. The probe
 * waits until the gate file "go" exists, then writes a record of its arguments, working directory,
 * token variable and pid, which ReadProbeRecords reads back. Keeping the gate shut lets a test see
 * that RunProgram returned before the program did anything. The last test swaps the platform's
 * message-box handler to capture what ShowErrorBox and ShowInfoBox pass.
 */
#include "core/Program.h"

#include "platform/Platform.h"
#include "platform/ProcessTestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

// Both executables' paths come from build-time macros.
const fs::path kProbe = RUNEVA_PROCESS_PROBE;
const fs::path kCaller = RUNEVA_RUN_PROGRAM_CALLER;

// A working directory holding a copy of the probe as the self-updater. The probe waits at the
// gate file "go" before it writes its record.
struct Installation
{
    TempDir dir;
    ScopedEnv gate{"RUNEVA_PROBE_GATE", (dir.path() / "go").string()};
    ScopedEnv probeDir{"RUNEVA_PROBE_DIR", std::nullopt};

    Installation() { CopyExecutable(kProbe, dir.path() / "patchupdater.exe"); }
    void OpenGate() const { WriteFile(dir.path() / "go", ""); }
    std::vector<ProbeRecord> Records() const { return ReadProbeRecords(dir.path()); }
};

TEST(RunProgram, StartsTheProgramInTheWorkingDirectoryWithoutArgumentsAndReturnsAtOnce)
{
    Installation inst;
    ScopedChdir cd(inst.dir.path());
    ScopedEnv token("RUNEVA_PROBE_TOKEN", "launcher environment");

    RunProgram("./patchupdater.exe");
    // It returned while the program still waits at its gate: nobody waits for the program.
    EXPECT_TRUE(inst.Records().empty());
    inst.OpenGate();
    ASSERT_TRUE(WaitUntil([&] { return inst.Records().size() == 1; }));
    const ProbeRecord r = inst.Records().front();
    // args holds just the path as argv[0]: the program gets no arguments.
    EXPECT_EQ(r.args, std::vector<std::string>{"./patchupdater.exe"});
    // canonical resolves any links in the temporary directory's path before the two are compared.
    EXPECT_EQ(fs::path(r.cwd), fs::canonical(inst.dir.path()));
    EXPECT_EQ(r.token, "launcher environment");
}

TEST(RunProgram, EveryCallStartsAnotherProcessAndNoneStaysAZombie)
{
    Installation inst;
    ScopedChdir cd(inst.dir.path());
    RunProgram("./patchupdater.exe");
    RunProgram("./patchupdater.exe");
    inst.OpenGate();
    ASSERT_TRUE(WaitUntil([&] { return inst.Records().size() == 2; }));
    const auto records = inst.Records();
    // Different pids prove two separate processes, one per call.
    EXPECT_NE(records[0].pid, records[1].pid);
    // Both have ended; once collected, neither is left as a zombie of this process.
    EXPECT_TRUE(WaitUntil([] { return ZombieChildren().empty(); })) << ZombieChildren().size() << " zombies";
}

TEST(RunProgram, MissingOrUnstartableProgramIsIgnored)
{
    TempDir dir;
    ScopedChdir cd(dir.path());
    // A directory under a program's name exists but cannot be run. Together with a missing file,
    // an empty path and a missing directory, it gives four starts that must each return quietly.
    fs::create_directory(dir.path() / "config.exe");
    for (const std::string path : {"./Runeva.exe", "./config.exe", "", "/nonexistent/dir/program"})
        RunProgram(path);
    EXPECT_TRUE(ZombieChildren().empty());
}

TEST(RunProgram, PathWithShellCharactersIsOneExactPath)
{
    Installation inst;
    // If this path went through a shell, it would split at ';' and run the substitutions, creating
    // pwned or pwned2 in the working directory.
    const fs::path odd = inst.dir.path() / "odd; $(touch pwned) dir" / "run me `touch pwned2`.exe";
    CopyExecutable(kProbe, odd);
    ScopedChdir cd(inst.dir.path());
    // The gate opens first, so the probe records as soon as it starts.
    inst.OpenGate();

    const std::string path = "./odd; $(touch pwned) dir/run me `touch pwned2`.exe";
    RunProgram(path);
    ASSERT_TRUE(WaitUntil([&] { return inst.Records().size() == 1; }));
    EXPECT_EQ(inst.Records().front().args, std::vector<std::string>{path});
    EXPECT_FALSE(fs::exists(inst.dir.path() / "pwned"));
    EXPECT_FALSE(fs::exists(inst.dir.path() / "pwned2"));
}

TEST(RunProgram, StartedProgramOutlivesTheCaller)
{
    Installation inst;
    ScopedChdir cd(inst.dir.path());

    // The caller starts the program and ends; the program is still at its gate then.
    const pid_t caller = StartChild({kCaller.string(), "./patchupdater.exe"});
    ASSERT_GT(caller, 0);
    const auto status = WaitChild(caller);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_TRUE(inst.Records().empty());

    inst.OpenGate();
    ASSERT_TRUE(WaitUntil([&] { return inst.Records().size() == 1; })) << "the program ended with its caller";
    EXPECT_EQ(inst.Records().front().args, std::vector<std::string>{"./patchupdater.exe"});
}

TEST(MessageBoxes, ErrorAndInfoBoxesGoThroughThePlatformWithTheirIcons)
{
    struct Shown
    {
        platform::MessageBoxIcon icon;
        std::string text, caption;
    };
    std::vector<Shown> shown;
    // The handler takes the place of real boxes, records each call and answers as if OK was
    // pressed.
    platform::SetMessageBoxHandler(
        [&](platform::MessageBoxIcon icon, const std::string& text, const std::string& caption)
        {
            shown.push_back({icon, text, caption});
            return platform::kIdOk;
        });
    EXPECT_EQ(ShowErrorBox("Failed to download whitelist!", "Error"), platform::kIdOk);
    EXPECT_EQ(ShowInfoBox("New version available! The patcher will update itself!", "Update"),
              platform::kIdOk);
    // An empty handler is set back before `shown` goes out of scope, since the lambda holds it by
    // reference.
    platform::SetMessageBoxHandler({});

    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].icon, platform::MessageBoxIcon::Error);
    EXPECT_EQ(shown[0].text, "Failed to download whitelist!");
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[1].icon, platform::MessageBoxIcon::Information);
    EXPECT_EQ(shown[1].text, "New version available! The patcher will update itself!");
    EXPECT_EQ(shown[1].caption, "Update");
}

} // namespace
