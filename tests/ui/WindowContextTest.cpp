// The window context on a real window of the test's X display.

#include "ui/WindowContext.h"

#include "resources/ResourceManager.h"
#include "ui/DocumentManagerInterface.h"
#include "ui/RenderContext.h"
#include "ui/WindowPlacement.h"

#include <GLFW/glfw3.h>
#include <RmlUi/Core/Context.h>
#include <RmlUi/Core/ElementDocument.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Records each hook as "verb path" in call order so tests can compare the exact sequence; the
// loaded hook also shows the document with automatic focus.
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

// SetUp builds resources, then the window, then the renderer and UI program; TearDown releases
// them in reverse, destroying the program and clearing resources while the renderer still exists.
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
    // The expected position comes from the primary monitor's work-area size through
    // CentredWindowPosition, so no display size is hard-coded.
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
    // Registry keys are exact path strings; the null entry for a path that is never loaded must
    // not disturb anything.
    window->documentManagers["assets/main.rml"] = &manager;
    window->documentManagers["localization/none.rml"] = nullptr;

    window->LoadDocument("assets/main.rml");
    // Each load of a registered path runs create then loaded and adds a document, so two loads
    // give two pairs of calls.
    window->LoadDocument("assets/main.rml");
    window->LoadDocument("/assets/main.rml"); // spelled differently: no manager, shown directly
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"create assets/main.rml", "loaded assets/main.rml",
                                                       "create assets/main.rml", "loaded assets/main.rml"}));
    Rml::Context* context = window->windowData->context;
    // Two documents from the registered path plus the one loaded under the other spelling.
    EXPECT_EQ(context->GetNumDocuments(), 3);

    window->LoadDocument("assets/no-such.rml"); // nothing to load: no hook after the model
    // The count stays at the four entries recorded by the two loads above.
    EXPECT_EQ(manager.calls.size(), 4u);

    EXPECT_TRUE(window->PollAndUpdate());
    EXPECT_TRUE(window->Render());

    // Teardown closes the documents of the registered path through their manager.
    manager.calls.clear();
    // Dropping the window record tears down the context; each of the two registered documents gets
    // unloading then destroy, and the third reaches no hook.
    window->windowData.reset();
    EXPECT_EQ(manager.calls,
              (std::vector<std::string>{"unloading assets/main.rml", "destroy assets/main.rml",
                                        "unloading assets/main.rml", "destroy assets/main.rml"}));
}

TEST_F(WindowContextTest, CloseRequestEndsTheFrameStep)
{
    // An open window lets the frame step continue; once the close flag is set, the same call
    // returns false.
    EXPECT_TRUE(window->PollAndUpdate());
    glfwSetWindowShouldClose(window->windowData->window, GLFW_TRUE);
    EXPECT_FALSE(window->PollAndUpdate());
}

} // namespace
