// The window context on a real window of the test's X display.

#include "ui/window/WindowContext.h"

#include "resources/ResourceManager.h"
#include "ui/bridge/DefaultRenderInterface.h"
#include "ui/bridge/DefaultSystemInterface.h"
#include "ui/bridge/RenderContext.h"
#include "ui/window/DocumentManagerInterface.h"
#include "ui/window/WindowPlacement.h"

#include <GLFW/glfw3.h>
#include <RmlUi/Core/Context.h>
#include <RmlUi/Core/Core.h>
#include <RmlUi/Core/ElementDocument.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Last: Xlib's macros clash with names of the document library.
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/extensions/Xfixes.h>
#undef None

namespace
{

struct RecordingManager : DocumentManagerInterface
{
    std::vector<std::string> calls;
    void OnCreateDataModel(const std::string& path, Rml::Context*) override
    {
        calls.push_back("create " + path);
    }
    void OnDocumentLoaded(const std::string& path, Rml::ElementDocument* document) override
    {
        calls.push_back("loaded " + path);
        document->Show(Rml::ModalFlag::None, Rml::FocusFlag::Auto);
    }
    void OnDocumentUnloading(const std::string& url, Rml::ElementDocument*) override
    {
        calls.push_back("unloading " + url);
    }
    void OnDestroyDataModel(const std::string& url, Rml::Context*) override
    {
        calls.push_back("destroy " + url);
    }
};

class WindowContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resources = std::make_unique<ResourceManager>();
        window = std::make_unique<WindowContext>();
        ASSERT_TRUE(window->OpenWindow(1034, 571, "Runeva Patcher", true));
        renderer = std::make_unique<RenderContext>();
        CreateUiProgram();
    }

    void TearDown() override
    {
        DestroyUiProgram();
        resources->Clear();
        renderer.reset();
        window.reset();
        resources.reset();
    }

    std::unique_ptr<ResourceManager> resources;
    std::unique_ptr<WindowContext> window;
    std::unique_ptr<RenderContext> renderer;
};

TEST_F(WindowContextTest, WindowIsCentredOnTheWorkAreaAndKeepsItsFirstSize)
{
    ASSERT_TRUE(window->windowData);
    EXPECT_EQ(window->windowData->width, 1034);
    EXPECT_EQ(window->windowData->height, 571);
    int wx = 0, wy = 0, ww = 0, wh = 0;
    glfwGetMonitorWorkarea(glfwGetPrimaryMonitor(), &wx, &wy, &ww, &wh);
    const WindowPosition expected = CentredWindowPosition(ww, wh, 1034, 571);
    int x = 0, y = 0;
    window->GetWindowPosition(&x, &y);
    EXPECT_EQ(x, expected.x);
    EXPECT_EQ(y, expected.y);
    EXPECT_NE(window->GetNativeWindow(), nullptr);
    EXPECT_NE(window->GetDeviceContext(), nullptr);

    // A size change reaches neither the record nor the context.
    glfwSetWindowSize(window->windowData->window, 600, 400);
    window->PollAndUpdate();
    EXPECT_EQ(window->windowData->width, 1034);
    EXPECT_EQ(window->windowData->context->GetDimensions(), Rml::Vector2i(1034, 571));
}

TEST_F(WindowContextTest, RegistryRunsTheHooksOfExactlyTheRegisteredPath)
{
    RecordingManager manager;
    window->documentManagers["assets/main.rml"] = &manager;
    window->documentManagers["localization/none.rml"] = nullptr;

    window->LoadDocument("assets/main.rml");
    window->LoadDocument("assets/main.rml");
    window->LoadDocument("/assets/main.rml"); // spelled differently: no manager, shown directly
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"create assets/main.rml", "loaded assets/main.rml",
                                                       "create assets/main.rml", "loaded assets/main.rml"}));
    Rml::Context* context = window->windowData->context;
    EXPECT_EQ(context->GetNumDocuments(), 3);

    window->LoadDocument("assets/no-such.rml"); // nothing to load: no hook after the model
    EXPECT_EQ(manager.calls.size(), 4u);

    EXPECT_TRUE(window->PollAndUpdate());
    EXPECT_TRUE(window->Render());

    // Teardown closes the documents of the registered path through their manager.
    manager.calls.clear();
    window->windowData.reset();
    EXPECT_EQ(manager.calls,
              (std::vector<std::string>{"unloading assets/main.rml", "destroy assets/main.rml",
                                        "unloading assets/main.rml", "destroy assets/main.rml"}));
}

// Catches the document library's log while installed.
class LogCatcher : public DefaultSystemInterface
{
public:
    bool LogMessage(Rml::Log::Type, const Rml::String& message) override
    {
        messages.push_back(message);
        return true;
    }
    std::vector<std::string> messages;
};

// What the X server shows as the pointer, as width, height, hot spot and pixels.
std::vector<unsigned long> PointerImage(Display* display)
{
    XSync(display, False);
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (image == nullptr)
        return {};
    std::vector<unsigned long> out{image->width, image->height, image->xhot, image->yhot};
    out.insert(out.end(), image->pixels, image->pixels + image->width * image->height);
    XFree(image);
    return out;
}

TEST_F(WindowContextTest, CursorNamesOfTheSystemInterface)
{
    GLFWwindow* glfwWindow = window->windowData->window;
    Display* display = glfwGetX11Display();
    int event = 0, error = 0;
    if (!XFixesQueryExtension(display, &event, &error))
        GTEST_SKIP() << "the X server cannot show its pointer image";
    window->Show();
    XWarpPointer(display, 0 /* no source window */, glfwGetX11Window(glfwWindow), 0, 0, 0, 0, 40, 40);

    GLFWcursor* hand = glfwCreateStandardCursor(GLFW_HAND_CURSOR);
    ASSERT_NE(hand, nullptr);
    glfwSetCursor(glfwWindow, hand);
    const std::vector<unsigned long> handImage = PointerImage(display);
    glfwSetCursor(glfwWindow, nullptr);
    const std::vector<unsigned long> arrowImage = PointerImage(display);
    ASSERT_FALSE(handImage.empty());
    ASSERT_NE(handImage, arrowImage) << "the pointer is over the window";

    LogCatcher log;
    Rml::SetSystemInterface(&log);
    DefaultSystemInterface& system = *window->systemInterface;
    system.SetMouseCursor("pointer");
    EXPECT_EQ(PointerImage(display), handImage);
    system.SetMouseCursor("");
    EXPECT_EQ(PointerImage(display), handImage) << "an empty name keeps the cursor";
    EXPECT_TRUE(log.messages.empty());
    system.SetMouseCursor("move");
    EXPECT_EQ(PointerImage(display), handImage) << "an unknown name changes nothing";
    EXPECT_EQ(log.messages, (std::vector<std::string>{"failed to load cursor for name move"}));
    system.SetMouseCursor("100%d");
    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[1], "failed to load cursor for name 100%d") << "the name is not a format";
    Rml::SetSystemInterface(window->systemInterface.get());
    glfwDestroyCursor(hand);
}

// A frame is drawn only when the document changed or the window asks for one (here: shown again
// after it was hidden, which exposes it).
TEST_F(WindowContextTest, RenderDrawsOnlyWhenThePictureIsStale)
{
    BuildUiVertexLayout();
    Rml::ElementDocument* document = window->windowData->context->LoadDocumentFromMemory(
        "<rml><body><div id=\"box\" style=\"width: 20px; height: 20px; background-color: "
        "#ff0000;\"/></body></rml>");
    ASSERT_NE(document, nullptr);
    document->Show();
    window->Show();
    const auto pass = [&]
    {
        window->PollAndUpdate();
        window->Render();
        return window->FramesDrawn();
    };
    const uint64_t first = pass();
    EXPECT_GE(first, 1u);
    const uint64_t settled = pass(); // text and textures made in the first frame may ask for one more
    EXPECT_EQ(pass(), settled);
    EXPECT_EQ(pass(), settled) << "nothing changed";

    document->GetElementById("box")->SetProperty("background-color", "#00ff00");
    EXPECT_EQ(pass(), settled + 1);
    EXPECT_EQ(pass(), settled + 1);

    glfwHideWindow(window->windowData->window);
    glfwShowWindow(window->windowData->window);
    uint64_t drawn = settled + 1;
    for (int k = 0; k < 50 && drawn == settled + 1; ++k)
    {
        glfwWaitEventsTimeout(0.02); // the expose arrives asynchronously
        drawn = pass();
    }
    EXPECT_GT(drawn, settled + 1) << "the exposed window was not drawn again";
    // Showing may also bring focus changes and further exposes (how many is the X server's and the
    // window manager's affair): each draws once, and once they have been handled drawing stops again.
    for (int k = 0; k < 10; ++k)
    {
        glfwWaitEventsTimeout(0.02);
        drawn = pass();
    }
    EXPECT_EQ(pass(), drawn);
    EXPECT_EQ(pass(), drawn);
}

TEST_F(WindowContextTest, CloseRequestEndsTheFrameStep)
{
    EXPECT_TRUE(window->PollAndUpdate());
    glfwSetWindowShouldClose(window->windowData->window, GLFW_TRUE);
    EXPECT_FALSE(window->PollAndUpdate());
}

} // namespace
