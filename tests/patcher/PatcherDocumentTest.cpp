// The launcher's own document, read from the source tree: its data model texts, buttons, hover
// cursor, the hover transition of a registered property and its decorators.

#include "InteractionFixture.h"
#include "RmlUi/Core/Decorator.h"
#include "RmlUi/Core/DecoratorInstancer.h"
#include "RmlUi/Core/ElementProgress.h"
#include "RmlUi/Core/Factory.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace
{

// Files below the source tree's assets folder.
class DirectoryFiles : public Rml::FileInterface
{
public:
    // Every path is resolved relative to root by joining the two with "/".
    explicit DirectoryFiles(std::string root) : root_(std::move(root)) {}
    Rml::FileHandle Open(const Rml::String& path) override
    {
        // A failed fopen yields a handle built from a null pointer.
        return Rml::FileHandle(std::fopen((root_ + "/" + path).c_str(), "rb"));
    }
    void Close(Rml::FileHandle file) override { std::fclose(reinterpret_cast<FILE*>(file)); }
    size_t Read(void* buffer, size_t size, Rml::FileHandle file) override
    {
        // With an element size of 1, fread returns the byte count, which falls short of size at
        // end of file.
        return std::fread(buffer, 1, size, reinterpret_cast<FILE*>(file));
    }
    bool Seek(Rml::FileHandle file, long offset, int origin) override
    {
        // fseek reports success as 0, which becomes true here; origin is passed through unchanged.
        return std::fseek(reinterpret_cast<FILE*>(file), offset, origin) == 0;
    }
    size_t Tell(Rml::FileHandle file) override { return size_t(std::ftell(reinterpret_cast<FILE*>(file))); }

private:
    std::string root_;
};

// Stands in for the launcher's own interpolating decorator: records its two images.
class NullDecorator : public Rml::Decorator
{
public:
    // Returns a zero data handle and draws nothing; the tests only need the decorator to be
    // instanced.
    Rml::DecoratorDataHandle GenerateElementData(Rml::Element*) const override { return 0; }
    void ReleaseElementData(Rml::DecoratorDataHandle) const override {}
    void RenderElement(Rml::Element*, Rml::DecoratorDataHandle) const override {}
};

class PairInstancer : public Rml::DecoratorInstancer
{
public:
    PairInstancer()
    {
        // The two src-image parts are folded into one shorthand, and the decorator shorthand
        // splits a comma-separated value into src-image and dst-image. The stored ids are used to
        // read both strings back when instancing.
        src_ = RegisterProperty("src-image-src", "").AddParser("string").GetId();
        RegisterProperty("src-image-orientation", "none").AddParser("keyword", "none, flip-horizontal");
        RegisterShorthand("src-image", "src-image-src, src-image-orientation",
                          Rml::ShorthandType::FallThrough);
        dst_ = RegisterProperty("dst-image", "").AddParser("string").GetId();
        RegisterShorthand("decorator", "src-image, dst-image", Rml::ShorthandType::RecursiveCommaSeparated);
    }
    Rml::SharedPtr<Rml::Decorator> InstanceDecorator(const Rml::String&,
                                                     const Rml::PropertyDictionary& properties,
                                                     const Rml::DecoratorInstancerInterface&) override
    {
        // Each instancing appends its source and destination strings, which a later check searches
        // for the minimize images.
        pairs.emplace_back(properties.GetProperty(src_)->Get<std::string>(),
                           properties.GetProperty(dst_)->Get<std::string>());
        return std::make_shared<NullDecorator>();
    }
    std::vector<std::pair<std::string, std::string>> pairs;

private:
    Rml::PropertyId src_, dst_;
};

class PatcherDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Interfaces are installed before Initialise. The custom property and the decorator
        // instancer are registered before the document loads, so its style sheets can use both.
        Rml::SetSystemInterface(&system);
        Rml::SetRenderInterface(&render);
        Rml::SetFileInterface(&files);
        ASSERT_TRUE(Rml::Initialise());
        Rml::StyleSheetSpecification::RegisterProperty("image-interpolation", "0", true, false)
            .AddParser("number");
        Rml::Factory::RegisterDecoratorInstancer("image-interpolator", &instancer);
        context = Rml::CreateContext("main", {1034, 571});
        ASSERT_NE(context, nullptr);

        // These entries are what the document's $[[...]]$ tokens are expected to become, as the
        // texts checked in StatusTextsFollowTheModel show.
        system.translations = {
            {"CHECKING_FILES", "Fájlok ellenőrzése..."},
            {"DOWNLOADING", "Letöltés..."},
            {"DOWNLOAD_SPEED", "Letöltési sebesség: {{download_speed}}/s"},
            {"DOWNLOAD_INFO",
             "Hátra van: {{download_time_remaining}} [{{data_downloaded}}/{{data_max_size}}]"},
            {"START GAME", "Játék Indítása"}};
        Rml::DataModelConstructor model = context->CreateDataModel("patcher");
        ASSERT_TRUE(model);
        // Bind keeps pointers to these fixture members. Changes appear only after the handle marks
        // the variables dirty and the context updates.
        model.Bind("info_label", &info_label);
        model.Bind("data_max_size", &data_max_size);
        model.Bind("data_downloaded", &data_downloaded);
        model.Bind("download_speed", &download_speed);
        model.Bind("download_time_remaining", &download_time_remaining);
        model.Bind("download_percentage", &download_percentage);
        // Each bound event records its own name, so a click can be checked by which name was
        // recorded.
        for (const char* name : {"homepage", "register", "discord", "settings", "start", "minimize", "close"})
            model.BindEventCallback(name, [this, name](Rml::DataModelHandle, Rml::Event&,
                                                       const Rml::VariantList&) { clicked.push_back(name); });
        handle = model.GetModelHandle();

        document = context->LoadDocument("assets/main.rml");
        ASSERT_NE(document, nullptr);
        document->Show();
        context->Update();
    }

    void TearDown() override
    {
        // The library is shut down before the instancer and interfaces are unregistered.
        Rml::Shutdown();
        Rml::Factory::RegisterDecoratorInstancer("image-interpolator", nullptr);
        Rml::SetSystemInterface(nullptr);
        Rml::SetRenderInterface(nullptr);
    }

    std::string TextOf(const char* id)
    {
        Rml::Element* e = document->GetElementById(id);
        auto* text = e && e->GetNumChildren() > 0 ? dynamic_cast<Rml::ElementText*>(e->GetChild(0)) : nullptr;
        return text ? text->GetText() : "<none>";
    }

    // The border-box offset plus half the border size gives the centre, truncated to whole pixels
    // for mouse coordinates.
    Rml::Vector2i CentreOf(Rml::Element* e)
    {
        const Rml::Vector2f p =
            e->GetAbsoluteOffset(Rml::Box::BORDER) + e->GetBox().GetSize(Rml::Box::BORDER) * 0.5f;
        return {int(p.x), int(p.y)};
    }

    Rml::Element* ByClass(const char* name)
    {
        Rml::ElementList list;
        document->GetElementsByClassName(list, name);
        return list.empty() ? nullptr : list.front();
    }

    interaction_test::TestSystem system;
    interaction_test::RecordingRender render;
    DirectoryFiles files{RUNEVA_ASSETS_DIR};
    PairInstancer instancer;
    Rml::Context* context = nullptr;
    Rml::ElementDocument* document = nullptr;
    Rml::DataModelHandle handle;
    std::vector<std::string> clicked;

    // These starting values produce the first texts expected: "0MB", "0s" and "0/0".
    std::string info_label = "$[[CHECKING_FILES]]$";
    std::string data_max_size = "0", data_downloaded = "0", download_speed = "0MB",
                download_time_remaining = "0s";
    uint8_t download_percentage = 0;
};

TEST_F(PatcherDocumentTest, StatusTextsFollowTheModel)
{
    EXPECT_EQ(TextOf("dl"), "Fájlok ellenőrzése...");
    EXPECT_EQ(TextOf("speed"), "Letöltési sebesség: 0MB/s");
    EXPECT_EQ(TextOf("files"), "Hátra van: 0s [0/0]");
    EXPECT_EQ(TextOf("start"), "Játék Indítása");

    info_label = "$[[DOWNLOADING]]$";
    download_speed = "512 KB";
    data_downloaded = "1.5 MB";
    data_max_size = "3.0 MB";
    // Assigning the members alone changes nothing on screen; dirtying the variables and updating
    // refreshes the bound texts.
    handle.DirtyAllVariables();
    context->Update();
    EXPECT_EQ(TextOf("dl"), "Letöltés...");
    EXPECT_EQ(TextOf("speed"), "Letöltési sebesség: 512 KB/s");
    EXPECT_EQ(TextOf("files"), "Hátra van: 0s [1.5 MB/3.0 MB]");

    auto* progress = dynamic_cast<Rml::ElementProgress*>(document->GetElementById("progressbar"));
    ASSERT_NE(progress, nullptr);
    progress->SetValue(99.9f);
    EXPECT_FLOAT_EQ(progress->GetValue(), 99.9f);
    EXPECT_FLOAT_EQ(progress->GetMax(), 100.f);

    // The fill's image (scale-none, left) is cut at the fill's width.
    render.texture_sizes["assets/img/progress_full_blue.tga"] = {2000, 10};
    progress->SetValue(50.f);
    context->Update();
    context->Render();
    const auto draws = render.DrawsOf("assets/img/progress_full_blue.tga");
    ASSERT_EQ(draws.size(), 1u);
    const float full = progress->GetBox().GetSize().x;
    const auto& v = draws[0].vertices;
    // At 50% the drawn quad spans about half the bar's width, and its left edge plus the draw
    // translation matches the content box's left.
    EXPECT_NEAR(v[2].position.x - v[0].position.x, std::round(full * 0.5f), 1.f);
    EXPECT_NEAR(v[0].position.x + draws[0].translation.x, progress->GetAbsoluteOffset(Rml::Box::CONTENT).x,
                1.f);
}

TEST_F(PatcherDocumentTest, ButtonsClickHoverAndDecorate)
{
    Rml::Element* close = ByClass("close");
    Rml::Element* minimize = ByClass("minimize");
    ASSERT_TRUE(close && minimize);

    // A capture listener on the document sees the press first, and the click still arrives.
    std::vector<int> buttons;
    struct Capture : Rml::EventListener
    {
        std::vector<int>* out;
        void ProcessEvent(Rml::Event& e) override
        {
            if (e.GetId() == Rml::EventId::Mousedown)
                out->push_back(e.GetParameter<int>("button", -1));
        }
    } capture;
    capture.out = &buttons;
    // Passing true registers the listener for the capture phase, so it sees the press before the
    // target does.
    document->AddEventListener("mousedown", &capture, true);

    const Rml::Vector2i c = CentreOf(close);
    context->ProcessMouseMove(c.x, c.y, 0);
    EXPECT_EQ(system.cursors, (std::vector<std::string>{"pointer"}));
    // A press and release of button 0 over close fires its bound click once, and the capture
    // listener records button 0.
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(clicked, (std::vector<std::string>{"close"}));
    EXPECT_EQ(buttons, (std::vector<int>{0}));

    // The disabled start button does not show the pointer.
    Rml::Element* start = document->GetElementById("start");
    const Rml::Vector2i s = CentreOf(start);
    context->ProcessMouseMove(s.x, s.y, 0);
    context->Update();
    // Over the disabled start button the cursor name is empty. Swapping the class to start brings
    // the pointer back on the next update without moving the mouse.
    EXPECT_EQ(system.cursors.back(), "");
    start->SetClass("start_disabled", false);
    start->SetClass("start", true);
    context->Update();
    EXPECT_EQ(system.cursors.back(), "pointer");

    // Hovering runs the 0.3 s transition of the registered property.
    const Rml::PropertyId id = Rml::StyleSheetSpecification::GetPropertyId("image-interpolation");
    const Rml::Vector2i m = CentreOf(minimize);
    // system.now drives the context's clock. With a 0.3 s transition, 0.1 s after the hover the
    // value is 1/3.
    system.now = 10.0;
    context->ProcessMouseMove(m.x, m.y, 0);
    context->Update();
    system.now = 10.1;
    context->Update();
    EXPECT_NEAR(minimize->GetProperty(id)->Get<float>(), 1.f / 3.f, 1e-4f);
    // A frame late by more than 0.1 s advances the animation by 0.1 s only.
    system.now = 10.35;
    context->Update();
    EXPECT_NEAR(minimize->GetProperty(id)->Get<float>(), 2.f / 3.f, 1e-4f);
    system.now = 10.45;
    context->Update();
    EXPECT_FLOAT_EQ(minimize->GetProperty(id)->Get<float>(), 1.f);

    // The decorators were instanced from the sheet: the built-in image ones load their files.
    context->Render();
    // The minimize decorator must have been instanced with the min.tga and min-1.tga pair from the
    // sheet.
    EXPECT_NE(
        std::find(instancer.pairs.begin(), instancer.pairs.end(),
                  std::make_pair(std::string("/assets/img/min.tga"), std::string("/assets/img/min-1.tga"))),
        instancer.pairs.end());
    // Rendering loads the built-in image decorator's file, and the recording render interface
    // notes it by path.
    EXPECT_NE(std::find(render.loads.begin(), render.loads.end(), "assets/img/bg_top.tga"),
              render.loads.end());
}

} // namespace
