// The patcher screen's manager on the real patcher document and its style sheets, laid out and
// drawn on the no-op renderer.

#include "patcher/PatcherManager.h"

#include "UpdateTestSupport.h"
#include "core/Running.h"
#include "ui/bridge/RmlNoopHarness.h"
#include "update/UpdateManager.h"

#include <RmlUi/Core/DataModelConstructor.h>
#include <RmlUi/Core/ElementDocument.h>
#include <RmlUi/Core/ElementProgress.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr const char* kDocument = "assets/main.rml";

class PatcherScreenTest : public rmltest::RmlNoopTest
{
protected:
    void SetUp() override
    {
        RmlNoopTest::SetUp();
        isRunning.exchange(1);
        manager = std::make_unique<PatcherManager>();
    }

    void TearDown() override
    {
        g_updateManager.reset();
        if (document != nullptr)
        {
            // As the window context closes a managed document.
            manager->OnDocumentUnloading(kDocument, document);
            document->Close();
            manager->OnDestroyDataModel(kDocument, context);
            context->Update();
        }
        manager.reset();
        isRunning.exchange(1);
        RmlNoopTest::TearDown();
    }

    // As the window context loads a managed document; no update engine exists yet, so none starts.
    void Load()
    {
        manager->OnCreateDataModel(kDocument, context);
        document = context->LoadDocument(kDocument);
        ASSERT_NE(document, nullptr);
        manager->OnDocumentLoaded(kDocument, document);
        Frame();
    }

    Rml::Element* Start() { return document->GetElementById("start"); }

    std::string Text(const char* id) { return document->GetElementById(id)->GetInnerRML(); }

    bool Drawn(uint16_t texture) const
    {
        return std::any_of(draws.begin(), draws.end(),
                           [&](const rmltest::Draw& d) { return d.texture == texture; });
    }

    // A left click in the middle of the element, through the context's input.
    void Click(Rml::Element* element)
    {
        const Rml::Vector2f at =
            element->GetAbsoluteOffset(Rml::Box::BORDER) + element->GetBox().GetSize(Rml::Box::BORDER) * 0.5f;
        context->ProcessMouseMove(static_cast<int>(at.x), static_cast<int>(at.y), 0);
        Rml::Element* hover = context->GetHoverElement();
        while (hover != nullptr && hover != element)
            hover = hover->GetParentNode();
        EXPECT_EQ(hover, element) << "the click lands on the element or its text";
        context->ProcessMouseButtonDown(0, 0);
        context->ProcessMouseButtonUp(0, 0);
        Frame();
    }

    std::unique_ptr<PatcherManager> manager;
    Rml::ElementDocument* document = nullptr;
};

TEST_F(PatcherScreenTest, ScreenFollowsTheUpdateState)
{
    Load();
    ASSERT_NE(manager->ProgressBar(), nullptr);
    const uint16_t lit = TextureOf("assets/img/big_button.tga");
    const uint16_t greyed = TextureOf("assets/img/big_button_disabled.tga");
    ASSERT_NE(lit, greyed);
    EXPECT_TRUE(Drawn(greyed));
    EXPECT_FALSE(Drawn(lit));

    const struct
    {
        UpdateState state;
        float progress;
        float bar;
        const char* status; // the shown text: no translations loaded, so the token's key
        bool startLit;
    } rows[] = {
        {.state = UpdateState::Idle,
         .progress = 0.0f,
         .bar = 0.0f,
         .status = "CHECKING_FILES",
         .startLit = false},
        {.state = UpdateState::CheckingFiles,
         .progress = 0.0f,
         .bar = 0.0f,
         .status = "CHECKING_FILES",
         .startLit = false},
        {.state = UpdateState::DownloadingFiles,
         .progress = 42.5f,
         .bar = 42.5f,
         .status = "DOWNLOADING",
         .startLit = false},
        {.state = UpdateState::DownloadingFiles,
         .progress = 99.9f,
         .bar = 99.9f,
         .status = "DOWNLOADING",
         .startLit = false},
        {.state = UpdateState::Finished,
         .progress = 0.0f,
         .bar = 100.0f,
         .status = "UPDATING_FINISHED",
         .startLit = true},
        {.state = UpdateState::DownloadingFiles,
         .progress = 10.0f,
         .bar = 10.0f,
         .status = "DOWNLOADING",
         .startLit = true}, // the button never goes back
        {.state = UpdateState::Finished,
         .progress = 0.0f,
         .bar = 100.0f,
         .status = "UPDATING_FINISHED",
         .startLit = true},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(std::to_string(static_cast<int>(r.state)) + " " + std::to_string(r.progress));
        UpdateSnapshot snapshot;
        snapshot.state = r.state;
        snapshot.progress = r.progress;
        manager->Apply(snapshot);
        Frame();
        EXPECT_FLOAT_EQ(manager->ProgressBar()->GetValue(), r.bar);
        EXPECT_EQ(Text("dl"), r.status);
        EXPECT_EQ(Start()->IsClassSet("start"), r.startLit);
        EXPECT_EQ(Start()->IsClassSet("start_disabled"), !r.startLit);
        // The class swap reaches the style sheet: the lit button is the interpolator's image.
        EXPECT_EQ(Drawn(lit), r.startLit);
        EXPECT_EQ(Drawn(greyed), !r.startLit);
    }
    EXPECT_EQ(manager->DownloadPercentage(), 100);
}

// A reading that changes no figure dirties no variable of the model, so the context has no
// layout and no geometry to make and nothing new to draw; a changed figure dirties its own
// variable alone.
TEST_F(PatcherScreenTest, UnchangedFiguresDirtyNothing)
{
    Load();
    Rml::DataModelHandle model = context->GetDataModel("patcher").GetModelHandle();
    ASSERT_TRUE(model);
    const auto dirty = [&]
    {
        std::vector<std::string> names;
        for (const PatcherStatsField& field : kPatcherStatsFields)
            if (model.IsVariableDirty(field.name))
                names.emplace_back(field.name);
        if (model.IsVariableDirty("download_percentage"))
            names.emplace_back("download_percentage");
        return names;
    };
    using Names = std::vector<std::string>;

    UpdateSnapshot reading{.state = UpdateState::DownloadingFiles,
                           .progress = 42.5f,
                           .speed = 3u << 20,
                           .timeRemaining = 75,
                           .totalSize = 20u << 20,
                           .downloadedSize = 8u << 20};
    manager->Apply(reading);
    EXPECT_EQ(dirty(), (Names{"info_label", "data_max_size", "data_downloaded", "download_speed",
                              "download_time_remaining", "download_percentage"}));
    Frame();
    Frame();
    ASSERT_FALSE(context->IsRenderPending());

    for (int pass = 0; pass < 3; ++pass)
    {
        manager->Apply(reading);
        EXPECT_EQ(dirty(), Names{});
        context->Update();
        EXPECT_FALSE(context->IsRenderPending()) << "the last frame still stands";
    }

    reading.downloadedSize += 1u << 20;
    manager->Apply(reading);
    EXPECT_EQ(dirty(), Names{"data_downloaded"});
    Frame();
    // A shown text that changes makes a new picture (without translations only the status is shown).
    UpdateSnapshot checking;
    checking.state = UpdateState::CheckingFiles;
    manager->Apply(checking);
    EXPECT_EQ(dirty(), Names{"info_label"});
    context->Update();
    EXPECT_TRUE(context->IsRenderPending());
    Frame();

    // Finished: the first pass changes the screen, the later ones nothing.
    UpdateSnapshot finished;
    finished.state = UpdateState::Finished;
    manager->Apply(finished);
    EXPECT_EQ(dirty(), (Names{"info_label", "download_speed", "download_percentage"}));
    Frame();
    Frame();
    manager->Apply(finished);
    EXPECT_EQ(dirty(), Names{});
    context->Update();
    EXPECT_FALSE(context->IsRenderPending()) << "the bar and the start button are left alone";
}

// The first pass after the update has ended reads the engine's figures once more: the screen
// shows the whole total as downloaded, not the figures of the last download pass.
TEST_F(PatcherScreenTest, TheEndShowsTheFinalFigures)
{
    Load();
    g_updateManager = std::make_unique<UpdateManager>();
    UpdateManagerTestAccess::StartDownloadFiles(*g_updateManager);
    manager->Apply({.state = UpdateState::DownloadingFiles,
                    .progress = 50.0f,
                    .speed = 1u << 20,
                    .timeRemaining = 9,
                    .totalSize = 4u << 20,
                    .downloadedSize = 2u << 20});
    ASSERT_TRUE(RunUntilFinished(*g_updateManager, std::chrono::seconds(10), [] {}));
    EXPECT_TRUE(manager->Update());
    Frame();
    // Nothing to download: the engine's final figures are a total of 0 of which 0 arrived.
    EXPECT_EQ(manager->Stats().data_max_size, "0 KB");
    EXPECT_EQ(manager->Stats().data_downloaded, "0 KB");
    EXPECT_EQ(manager->Stats().download_time_remaining, "0s");
    EXPECT_EQ(manager->Stats().info_label, "$[[UPDATING_FINISHED]]$");
}

TEST_F(PatcherScreenTest, StartClickStartsTheGameOnlyWhenFinished)
{
    TempWorkDir work;
    {
        std::ofstream script(work.Path() / "Runeva.exe");
        script << "#!/bin/sh\necho started >> starts.txt\n";
    }
    std::filesystem::permissions(work.Path() / "Runeva.exe", std::filesystem::perms::owner_all);
    const auto starts = [&]
    {
        std::ifstream in(work.Path() / "starts.txt");
        return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
    };
    const auto waitForStarts = [&](int n)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (starts() < n && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return starts();
    };

    Load();
    // An engine with nothing to download: the download stage ends at once, with no server.
    g_updateManager = std::make_unique<UpdateManager>();
    UpdateManagerTestAccess::StartDownloadFiles(*g_updateManager);
    ASSERT_EQ(g_updateManager->GetState(), static_cast<int32_t>(UpdateState::DownloadingFiles));
    EXPECT_TRUE(manager->Update());
    Frame();
    Click(Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(starts(), 0) << "ignored before the update has finished";

    ASSERT_TRUE(RunUntilFinished(*g_updateManager, std::chrono::seconds(10), [] {}));
    EXPECT_TRUE(manager->Update());
    Frame();
    ASSERT_TRUE(Start()->IsClassSet("start"));
    Click(Start());
    EXPECT_EQ(waitForStarts(1), 1);
    Click(Start());
    EXPECT_EQ(waitForStarts(2), 2) << "every click while finished starts the game again";
    EXPECT_EQ(isRunning.load(), 1) << "the launcher stays open";
}

TEST_F(PatcherScreenTest, WithoutItsDataModelTheScreenIsInert)
{
    for (const bool taken : {false, true})
    {
        SCOPED_TRACE(taken ? "model name taken" : "model made");
        isRunning.exchange(1);
        system.messages.clear();
        if (taken) // a model of the same name makes creation fail
        {
            ASSERT_TRUE(context->CreateDataModel("patcher"));
        }
        Load();
        EXPECT_EQ(system.Logged("failed to create data binding for patcher-stats"), taken);

        UpdateSnapshot finished;
        finished.state = UpdateState::Finished;
        manager->Apply(finished);
        Frame();
        EXPECT_EQ(manager->Stats().info_label, "$[[UPDATING_FINISHED]]$") << "the fields are still written";
        EXPECT_EQ(Text("dl") == "UPDATING_FINISHED", !taken);
        EXPECT_TRUE(Start()->IsClassSet("start"));

        Rml::ElementList close;
        document->GetElementsByClassName(close, "close");
        ASSERT_EQ(close.size(), 1u);
        Click(close[0]);
        EXPECT_EQ(isRunning.load(), taken ? 1 : 0) << "the close button works only through the model";

        manager->OnDocumentUnloading(kDocument, document);
        document->Close();
        manager->OnDestroyDataModel(kDocument, context);
        document = nullptr;
        context->Update();
        if (taken)
            context->RemoveDataModel("patcher");
    }
}

} // namespace
