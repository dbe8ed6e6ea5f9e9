#pragma once
// The root element of a loaded document (its <body>).

#include "RmlUi/Core/Element.h"

namespace Rml {

enum class ModalFlag { None, Modal, Keep };
enum class FocusFlag { None, Document, Keep, Auto };

class ElementDocument : public Element {
public:
    explicit ElementDocument(const String& tag = "body");
    ~ElementDocument() override;

    Context* GetContext() const { return document_state.context; }
    const String& GetTitle() const { return document_state.title; }
    void SetTitle(const String& title);
    // The path the document was loaded from (":" replaced by "|"); empty for a document without <head>.
    const String& GetSourceURL() const { return document_state.source_url; }

    // Makes the document visible; with FocusFlag::Auto the first element with autofocus gets focus.
    void Show(ModalFlag modal_flag = ModalFlag::None, FocusFlag focus_flag = FocusFlag::Auto);
    void Hide();
    // Unloads the document from its context; it is destroyed during the next context update.
    void Close();
    bool IsModal() const { return document_state.modal; }
    void PullToFront();
    void PushToBack();

    ElementPtr CreateElement(const String& name);
    ElementPtr CreateTextNode(const String& text);

    // Brings style and layout up to date now.
    void UpdateDocument();

private:
    // Reached by the engine's modules through ElementAccess::DocumentOf.
    friend class ElementAccess;

    struct DocumentState {
        Context* context = nullptr;
        String title;
        String source_url;
        bool modal = false;
        Vector<SharedPtr<StyleSheet>> style_sheets;  // in cascade order
        bool layout_dirty = true;
        // What the next layout has to cover: everything, or the subtrees around these elements.
        bool layout_full = true;
        Vector<Element*> layout_dirty_elements;
        uint32_t layout_generation = 0;  // counts layouts; stamps absolute boxes placed in the last one
    };
    DocumentState document_state;
};

}  // namespace Rml
