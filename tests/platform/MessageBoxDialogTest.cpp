// A real zenity dialog on the test's X display: the box blocks its caller until a key press on
// the dialog dismisses it.

#include "core/Program.h"
#include "platform/Platform.h"
#include "platform/ProcessTestSupport.h"

#include <future>
#include <gtest/gtest.h>

using namespace testsupport;
using namespace std::chrono_literals;

namespace
{

bool OnPath(const std::string& program)
{
    return RunAndCapture({"sh", "-c", "command -v " + program}).has_value();
}

// The id of the first window whose name is `name`, searched with xdotool.
std::optional<std::string> FindWindow(const std::string& name)
{
    const auto out = RunAndCapture({"xdotool", "search", "--name", "^" + name + "$"}, 5s);
    if (!out || out->empty())
        return std::nullopt;
    return out->substr(0, out->find('\n'));
}

TEST(MessageBoxDialog, ZenityErrorBoxBlocksUntilDismissed)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no X display";
    if (!OnPath("zenity") || !OnPath("xdotool"))
        GTEST_SKIP() << "zenity or xdotool is not installed";

    // A caption of its own, so that no other test's window is taken for this one.
    const std::string caption = "Runeva dialog check " + std::to_string(getpid());
    auto box = std::async(std::launch::async,
                          [&] { return ShowErrorBox("Failed to download whitelist!", caption); });

    std::optional<std::string> window;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindWindow(caption)).has_value(); }, 30s))
        << "the dialog did not appear";
    EXPECT_EQ(box.wait_for(0s), std::future_status::timeout) << "returned while the dialog is open";

    // GTK ignores synthetic key events sent to a window; focus it and type instead.
    ASSERT_TRUE(RunAndCapture({"xdotool", "windowfocus", "--sync", *window}).has_value());
    ASSERT_TRUE(RunAndCapture({"xdotool", "key", "Return"}).has_value());

    if (box.wait_for(20s) != std::future_status::ready)
    {
        (void)RunAndCapture({"xdotool", "windowkill", *window});
        FAIL() << "the dialog did not close on Return";
    }
    EXPECT_EQ(box.get(), platform::kIdOk);
    EXPECT_TRUE(WaitUntil([&] { return !FindWindow(caption).has_value(); }));
}

} // namespace
