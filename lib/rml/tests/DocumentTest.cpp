// Documents: head and body, linked sheets, translation, entities, the context's document list, and
// bad input that is logged while the document stays usable.

#include "RmlTestEnvironment.h"

namespace rmltest {
namespace {

class DocumentTest : public EngineFixture {};

// Two linked sheets set #a to different heights, and one link type is written in capitals; the
// body also carries id, class and data attributes that the document element should expose
// directly.
TEST_F(DocumentTest, HeadLinksAndBodyAttributes) {
    files.files["ui/css/base.rcss"] = "div { display: block; height: 10px; } #a { height: 11px; }";
    files.files["ui/css/more.rcss"] = "#a { height: 12px; }";
    files.files["ui/main.rml"] =
        "<rml><head><title>Main</title>"
        "<link type='text/rcss' href='css/base.rcss'/><link type='TEXT/RCSS' href='/ui/css/more.rcss'/>"
        "<style>body { display: block; width: 200px; height: 100px; }</style></head>"
        "<body id='main' class='x y' data-foo='1'><div id='a'/><custom-tag id='u'>t</custom-tag></body></rml>";
    // Nothing is shown yet, so the Update below is what runs style and layout for the size checks.
    Rml::ElementDocument* doc = context->LoadDocument("ui/main.rml");
    ASSERT_NE(doc, nullptr);
    context->Update();
    EXPECT_EQ(doc->GetSourceURL(), "ui/main.rml");
    EXPECT_EQ(doc->GetTitle(), "Main");
    EXPECT_EQ(doc->GetId(), "main");
    EXPECT_TRUE(doc->IsClassSet("y"));
    // The attribute text '1' is read back as an int; the default 0 would come back only if the
    // attribute were missing.
    EXPECT_EQ(doc->GetAttribute<int>("data-foo", 0), 1);
    // The later sheet wins the tie; relative and root-relative hrefs both resolve.
    EXPECT_EQ(Get(doc, "a")->GetBox().GetSize().y, 12);
    Rml::Element* u = Get(doc, "u");
    EXPECT_EQ(u->GetTagName(), "custom-tag") << "unknown tags become plain elements";
    // The custom tag matches no rule in any sheet, so its computed display stays at the default,
    // inline.
    EXPECT_EQ(u->GetComputedValues().display(), Rml::Style::Display::Inline);
    EXPECT_EQ(context->GetDocument("main"), doc);
    EXPECT_EQ(context->GetDocument(0), doc);
    // Lookup by index is bounded by the number of loaded documents, so with one document index 1
    // gives nullptr rather than failing.
    EXPECT_EQ(context->GetDocument(1), nullptr);
    EXPECT_EQ(context->GetNumDocuments(), 1);
    EXPECT_EQ(doc->GetContext(), context);
    EXPECT_EQ(u->GetOwnerDocument(), doc);
    // The width of 200px comes from the inline <style> block in the head, so head styles apply to
    // the body element itself.
    EXPECT_EQ(doc->GetBox().GetSize().x, 200);
}

TEST_F(DocumentTest, SourceUrlForms) {
    files.files["C:/ui/a.rml"] = "<rml><head/><body/></rml>";
    files.files["ui/sub/../b.rml"] = "<rml><head/><body/></rml>";
    files.files["nohead.rml"] = "<rml><body/></rml>";
    // The drive colon is stored as '|' in the source URL, so 'C:' becomes 'C|'.
    EXPECT_EQ(context->LoadDocument("C:/ui/a.rml")->GetSourceURL(), "C|/ui/a.rml");
    // The '..' segment is folded away with the 'sub' directory before it, leaving 'ui/b.rml'.
    EXPECT_EQ(context->LoadDocument("ui/sub/../b.rml")->GetSourceURL(), "ui/b.rml");
    EXPECT_EQ(context->LoadDocument("nohead.rml")->GetSourceURL(), "") << "captured only with a <head>";
}

TEST_F(DocumentTest, TextIsTranslatedBeforeEntitiesAreDecoded) {
    // The translation holds an entity and markup; the expected children below show that entities
    // are decoded and tags are parsed only after the text is replaced.
    system.translations["$[[HELLO]]$"] = "Szia &amp; <b id='bold'>hi</b>";
    auto* doc =
        LoadStyled("", "<div id='t'>$[[HELLO]]$</div><div id='e'>a &lt; b &#x41;&#66;</div><div id='w'>   </div>");
    ASSERT_NE(doc, nullptr);
    Rml::Element* t = Get(doc, "t");
    // Two children: the decoded text 'Szia & ' and the <b> element parsed from the translation.
    ASSERT_EQ(t->GetNumChildren(), 2);
    EXPECT_EQ(static_cast<Rml::ElementText*>(t->GetChild(0))->GetText(), "Szia & ");
    EXPECT_NE(doc->GetElementById("bold"), nullptr) << "translated markup is parsed as RML";
    // A named entity and both hex and decimal character references are decoded in the same text
    // node.
    EXPECT_EQ(static_cast<Rml::ElementText*>(Get(doc, "e")->GetChild(0))->GetText(), "a < b AB");
    EXPECT_EQ(Get(doc, "w")->GetNumChildren(), 0) << "whitespace-only text makes no node";
}

TEST_F(DocumentTest, ShowHideCloseAndUnload) {
    files.files["d.rml"] = "<rml><head/><body id='d'/></rml>";
    Rml::ElementDocument* doc = context->LoadDocument("d.rml");
    ASSERT_NE(doc, nullptr);
    context->Update();
    // LoadDocument does not show the document; visibility needs an explicit Show.
    EXPECT_FALSE(doc->IsVisible()) << "loaded documents start hidden";
    doc->Show(Rml::ModalFlag::None, Rml::FocusFlag::Auto);
    context->Update();
    EXPECT_TRUE(doc->IsVisible());
    doc->Hide();
    context->Update();
    EXPECT_FALSE(doc->IsVisible());
    // Close takes the document out of the context's list right away, before any Update runs.
    doc->Close();
    EXPECT_EQ(context->GetNumDocuments(), 0) << "out of the list at once";
    EXPECT_EQ(context->GetDocument("d"), nullptr);
    // The Update after Close gives the context a frame to finish with the closed document before
    // the context is removed.
    context->Update();
    // RemoveContext returns true only the first time; the second call finds no context named
    // 'test'.
    EXPECT_TRUE(Rml::RemoveContext("test"));
    EXPECT_FALSE(Rml::RemoveContext("test"));
    // Cleared because the context it pointed to has just been removed.
    context = nullptr;
}

TEST_F(DocumentTest, ElementApi) {
    auto* doc = LoadStyled("#t { width: 5px; }", "<div id='p'><div id='t' class='a'/><div id='t2'/></div>");
    ASSERT_NE(doc, nullptr);
    Rml::Element* p = Get(doc, "p");
    Rml::Element* t = Get(doc, "t");
    EXPECT_EQ(t->GetParentNode(), p);
    EXPECT_EQ(p->GetNumChildren(), 2);
    EXPECT_EQ(p->GetChild(1)->GetId(), "t2");
    EXPECT_EQ(t->GetNextSibling()->GetId(), "t2");
    t->SetAttribute("title", Rml::String("hello"));
    EXPECT_EQ(t->GetAttribute<Rml::String>("title", ""), "hello");
    t->SetClass("b", true);
    // Class names come back space-separated, in the order they were set: 'a' from the markup, then
    // 'b'.
    EXPECT_EQ(t->GetClassNames(), "a b");
    EXPECT_EQ(t->GetRenderInterface(), render.get());
    const Rml::Property* w = t->GetProperty(Rml::PropertyId::Width);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ToString(), "5px");
    // Lookup by property name gives the same Property pointer as lookup by PropertyId.
    EXPECT_EQ(t->GetProperty("width"), w);
    // SetInnerRML replaces both existing children, so only the new span is left.
    p->SetInnerRML("<span id='n'>new</span>");
    EXPECT_EQ(p->GetNumChildren(), 1);
    EXPECT_NE(doc->GetElementById("n"), nullptr);
    // Serialising the inner RML writes attribute values in double quotes, even though the input
    // used single quotes.
    EXPECT_EQ(p->GetInnerRML(), "<span id=\"n\">new</span>");
    context->Update();
}

TEST_F(DocumentTest, BadInputIsLoggedAndTheDocumentStaysUsable) {
    struct Case {
        const char* why;
        std::string rml;
        const char* logged;
    };
    // The sheet mixes stray braces, empty declarations and an @media block with a valid #ok rule
    // at the end, so parsing has to recover and carry on.
    files.files["bad.rcss"] =
        "div { width: 10px; } }}} garbage { ;; div { height: : 1px; } @media (x) { a { b: c } } #ok { height: 3px; }";
    const Case cases[] = {
        {.why = "unclosed tags", .rml = "<rml><head></head><body><div id='ok'><div>text", .logged = "Failed to parse"},
        {.why = "missing style sheet",
         .rml = "<rml><head><link type='text/rcss' href='missing.rcss'/></head><body><div id='ok'/></body></rml>",
         .logged = "missing.rcss"},
        {.why = "malformed style sheet",
         .rml = "<rml><head><link type='text/rcss' href='bad.rcss'/></head><body><div id='ok'/></body></rml>",
         .logged = "bad.rcss"},
        {.why = "link without href",
         .rml = "<rml><head><link type='text/rcss'/></head><body><div id='ok'/></body></rml>",
         .logged = "href"},
        {.why = "unsupported link type",
         .rml = "<rml><head><link type='text/template' href='x'/></head><body><div id='ok'/></body></rml>",
         .logged = "text/template"},
        {.why = "bad inline style",
         .rml = "<rml><head></head><body><div id='ok' style='width: ; color: red; height:3px'/></body></rml>",
         .logged = "width"},
    };
    // Each case runs in the same context: the log is cleared first, so Logged only sees messages
    // from this case's load, update and render.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        system.log.clear();
        files.files["case.rml"] = c.rml;
        Rml::ElementDocument* doc = context->LoadDocument("case.rml");
        ASSERT_NE(doc, nullptr);
        doc->Show();
        EXPECT_TRUE(context->Update());
        EXPECT_TRUE(context->Render());
        // Whatever went wrong, the element with id 'ok' must still be in the tree, and Update and
        // Render must still report success.
        EXPECT_NE(doc->GetElementById("ok"), nullptr);
        EXPECT_TRUE(system.Logged(c.logged)) << "log lacks '" << c.logged << "'";
        // Closing and updating before the next case means 'case.rml' can be reloaded without two
        // documents at once.
        doc->Close();
        context->Update();
    }
    // A file that cannot be opened gives no document.
    system.log.clear();
    // Unlike the bad content above, a missing file gives nullptr, and the file name still has to
    // show up in the log.
    EXPECT_EQ(context->LoadDocument("nowhere.rml"), nullptr);
    EXPECT_TRUE(system.Logged("nowhere.rml"));
}

TEST_F(DocumentTest, StartUpAndContextRules) {
    // The fixture already made a context named 'test', so a second one with the same name is
    // refused.
    EXPECT_EQ(Rml::CreateContext("test", {10, 10}, render.get()), nullptr) << "names are unique";
    EXPECT_EQ(Rml::CreateContext("other", {10, 10}, nullptr), nullptr) << "a render interface is required";
    // Once Shutdown runs, CreateContext fails even with a valid name and render interface.
    Rml::Shutdown();
    EXPECT_EQ(Rml::CreateContext("late", {10, 10}, render.get()), nullptr) << "not initialised";
    // With no system interface set, Initialise returns false.
    Rml::SetSystemInterface(nullptr);
    EXPECT_FALSE(Rml::Initialise()) << "a system interface is required";
    // The test's system interface is put back before the test ends.
    Rml::SetSystemInterface(&system);
    context = nullptr;
}

TEST_F(DocumentTest, DefaultJoinPath) {
    // JoinPath is called through the SystemInterface base reference.
    Rml::SystemInterface& s = system;
    struct Case {
        const char* document;
        const char* path;
        const char* joined;
    };
    // Cases traced: a relative path joins onto the document's directory; a leading '/' is taken
    // from the root and the slash is dropped; backslashes become '/' and '..' climbs out of
    // 'data'; a path with a drive is kept as it is; '..' stays when '/d.rml' has no directory to
    // climb out of; the '?v=2' query is cut off but './' is kept.
    for (const Case& c :
         {Case{.document = "assets/main.rml", .path = "css/a.rcss", .joined = "assets/css/a.rcss"},
          Case{.document = "assets/main.rml", .path = "/assets/img/x.png", .joined = "assets/img/x.png"},
          Case{.document = "C:\\data\\d.rml", .path = "..\\blue.png", .joined = "C:/blue.png"},
          Case{.document = "a/b.rml", .path = "C:/abs.png", .joined = "C:/abs.png"},
          Case{.document = "/d.rml", .path = "../x", .joined = "/../x"},
          Case{.document = "a/b.rml", .path = "./c.png?v=2", .joined = "a/./c.png"}}) {
        Rml::String out;
        s.JoinPath(out, c.document, c.path);
        EXPECT_EQ(out, c.joined) << c.document << " + " << c.path;
    }
}

}  // namespace
}  // namespace rmltest
