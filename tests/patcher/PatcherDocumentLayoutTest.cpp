// The launcher's document with its style sheets, read from the source tree: where its elements sit.

#include "RmlTestEnvironment.h"

namespace rmltest
{
namespace
{

class LauncherDocumentTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        Start(1034, 571);
        for (const char* file : {"assets/main.rml", "assets/css/rml.rcss", "assets/css/window.rcss"})
        {
            const std::string bytes = ReadDiskFile(std::string(RUNEVA_ASSETS_DIR "/") + file);
            ASSERT_FALSE(bytes.empty()) << RUNEVA_ASSETS_DIR "/" << file;
            files.files[file] = bytes;
        }
        ASSERT_TRUE(Rml::LoadFontFace("fonts/OpenSans-Regular.ttf"));
    }
};

TEST_F(LauncherDocumentTest, ElementsSitWhereTheirStylesPutThem)
{
    Rml::ElementDocument* doc = context->LoadDocument("assets/main.rml");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    context->Update();
    EXPECT_EQ(doc->GetSourceURL(), "assets/main.rml");
    EXPECT_EQ(BorderRect(doc), (Rect{0, 0, 1034, 571}));
    auto first = [&](const char* class_name)
    {
        Rml::ElementList list;
        doc->GetElementsByClassName(list, class_name);
        EXPECT_FALSE(list.empty()) << class_name;
        return list.empty() ? doc : list[0];
    };
    struct Expect
    {
        const char* class_name;
        Rect rect;
    };
    const Expect expected[] = {
        {.class_name = "window", .rect = {0, 0, 1034, 571}},
        {.class_name = "actions", .rect = {1034 - 12 - 61, 9, 61, 27}},
        {.class_name = "minimize", .rect = {961, 9, 27, 27}},
        {.class_name = "close", .rect = {995, 9, 27, 27}},
        {.class_name = "bottom", .rect = {0, 418, 1034, 153}},
        {.class_name = "buttons", .rect = {630, 432, 392, 125}},
        {.class_name = "settings", .rect = {630, 473, 43, 43}},
    };
    for (const Expect& e : expected)
        EXPECT_EQ(BorderRect(first(e.class_name)), e.rect) << e.class_name;
    // Placed with auto width, the navigation box shrinks to its flex row: the five items' texts
    // (untranslated tokens in Open Sans 14px, the one face loaded) and their paddings. A browser
    // makes it 380.5 px wide: it kerns from the face's GPOS table, the engine from its kern table.
    const Rect nav = BorderRect(first("nav"));
    EXPECT_EQ((Rect{nav.x, nav.y, 0, nav.h}), (Rect{22, 12, 0, 24}));
    EXPECT_NEAR(nav.w, 379.2f, 0.01f);
    EXPECT_EQ(BorderRect(Get(doc, "start")), (Rect{683, 432, 339, 125}));
    EXPECT_EQ(BorderRect(Get(doc, "progressbar")), (Rect{30, 532, 581, 8}));
    const Rect texts = BorderRect(first("patch-texts"));
    EXPECT_EQ(texts.x, 36);
    EXPECT_EQ(texts.y, 442);
    // The navigation links share one row.
    Rml::ElementList links;
    doc->GetElementsByTagName(links, "li");
    ASSERT_EQ(links.size(), 5u);
    for (size_t i = 1; i < links.size(); ++i)
    {
        EXPECT_EQ(BorderRect(links[i]).y, BorderRect(links[0]).y);
        EXPECT_GT(BorderRect(links[i]).x, BorderRect(links[i - 1]).x);
    }
    EXPECT_TRUE(context->Render());
}

} // namespace
} // namespace rmltest
