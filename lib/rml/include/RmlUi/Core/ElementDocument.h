#pragma once
// The root element of a loaded document (its <body>).

#include "RmlUi/Core/Element.h"

namespace Rml {

enum class ModalFlag { None, Modal, Keep };
enum class FocusFlag { None, Document, Keep, Auto };

class StyleSheetContainer;

class ElementDocument : public Element {
public:
    explicit ElementDocument(const String& tag = "body");
    ~ElementDocument() override;

    Context* GetContext() const { return context; }
    const String& GetTitle() const { return title; }
    void SetTitle(const String& title);
    // The path the document was loaded from (":" replaced by "|"); empty for a document without <head>.
    const String& GetSourceURL() const { return source_url; }

    // Makes the document visible; with FocusFlag::Auto the first element with autofocus gets focus.
    void Show(ModalFlag modal_flag = ModalFlag::None, FocusFlag focus_flag = FocusFlag::Auto);
    void Hide();
    // Unloads the document from its context; it is destroyed during the next context update.
    void Close();
    bool IsModal() const { return modal; }
    void PullToFront();
    void PushToBack();

    ElementPtr CreateElement(const String& name);
    ElementPtr CreateTextNode(const String& text);

    // Brings style and layout up to date now.
    void UpdateDocument();

    // The document's style sheets in cascade order.
    const Vector<SharedPtr<StyleSheet>>& GetStyleSheets() const { return style_sheets; }

    // Engine state.
    Context* context = nullptr;
    String title;
    String source_url;
    bool modal = false;
    bool layout_dirty = true;
    // What the next layout has to cover: everything, or the subtrees around these elements.
    bool layout_full = true;
    Vector<Element*> layout_dirty_elements;
    uint32_t layout_generation = 0;  // counts layouts; stamps absolute boxes placed in the last one
    Vector<SharedPtr<StyleSheet>> style_sheets;
    bool shown = false;
};

}  // namespace Rml
