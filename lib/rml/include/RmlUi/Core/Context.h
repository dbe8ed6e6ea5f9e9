#pragma once
// A context: a set of documents sharing one size, input state and render interface.

#include "RmlUi/Core/Input.h"
#include "RmlUi/Core/NonCopyMoveable.h"
#include "RmlUi/Core/Types.h"

namespace Rml {

class ContextInteraction;
struct ContextFrame;
class ElementDocument;

class Context : public NonCopyMoveable {
public:
    Context(const String& name, RenderInterface* render_interface);
    virtual ~Context();

    const String& GetName() const { return name; }

    // Dirties layout and vw/vh values and sends "resize" to every document.
    void SetDimensions(const Vector2i& dimensions);
    const Vector2i& GetDimensions() const { return dimensions; }
    // Nothing happens when the ratio is unchanged; otherwise dp values are resolved again.
    void SetDensityIndependentPixelRatio(float density_independent_pixel_ratio);
    float GetDensityIndependentPixelRatio() const { return density_independent_pixel_ratio; }

    // Brings data models, animations, styles and layout up to date. Always true.
    bool Update();
    // Draws every visible document, back to front. False without a render interface.
    bool Render();
    // False while a Render would draw exactly what the last Render drew: nothing that can alter
    // the picture (style, running transitions, layout, text, geometry, textures, the documents
    // or the context's size) has changed since. True before the first Render. Call it after
    // Update, which applies what input and data models changed.
    bool IsRenderPending() const;

    ElementDocument* CreateDocument(const String& instancer_name = "body");
    // Null, with a warning, when the file cannot be opened.
    ElementDocument* LoadDocument(const String& document_path);
    ElementDocument* LoadDocumentFromMemory(const String& document_rml,
                                            const String& source_url = "[document from memory]");
    // Takes the document out of the list at once; it is destroyed during the next Update.
    void UnloadDocument(ElementDocument* document);
    void UnloadAllDocuments();

    // The first document whose <body> id matches.
    ElementDocument* GetDocument(const String& id);
    ElementDocument* GetDocument(int index);
    int GetNumDocuments() const;

    Element* GetRootElement() const { return root.get(); }
    // The topmost visible element whose border box holds the point.
    Element* GetElementAtPoint(Vector2f point, const Element* ignore_element = nullptr,
                               Element* element = nullptr) const;

    // ---- Input (defined by the interaction code) --------------------------------------------------
    bool ProcessKeyDown(Input::KeyIdentifier key_identifier, int key_modifier_state);
    bool ProcessKeyUp(Input::KeyIdentifier key_identifier, int key_modifier_state);
    bool ProcessTextInput(Character character);
    bool ProcessTextInput(const String& string);
    bool ProcessMouseMove(int x, int y, int key_modifier_state);
    bool ProcessMouseButtonDown(int button_index, int key_modifier_state);
    bool ProcessMouseButtonUp(int button_index, int key_modifier_state);
    bool ProcessMouseWheel(float wheel_delta, int key_modifier_state);
    bool ProcessMouseWheel(Vector2f wheel_delta, int key_modifier_state);
    bool ProcessMouseLeave();
    bool IsMouseInteracting() const;
    void EnableMouseCursor(bool enable);
    Element* GetHoverElement();
    Element* GetFocusElement();

    // ---- Data models (defined by the data-binding code) -------------------------------------------
    DataModelConstructor CreateDataModel(const String& name, DataTypeRegister* data_type_register = nullptr);
    DataModelConstructor GetDataModel(const String& name);
    bool RemoveDataModel(const String& name);

    RenderInterface* GetRenderInterface() const { return render_interface; }
    // Moves the document to the front (drawn last) or the back of the list.
    void MoveDocument(ElementDocument* document, bool to_front);
    // Drops every compiled geometry of the context's documents; it is made again when next drawn.
    void ReleaseGeometry();

private:
    // Per-context state of the interaction code, reached through ElementAccess::InteractionOf.
    ContextInteraction* interaction = nullptr;
    // What lets an unchanged frame skip work, reached through ElementAccess::FrameOf.
    UniquePtr<ContextFrame> frame;

    String name;
    Vector2i dimensions;
    float density_independent_pixel_ratio = 1.0f;
    RenderInterface* render_interface;
    UniquePtr<Element> root;
    Vector<ElementPtr> unloaded_documents;

    ElementDocument* AddDocument(UniquePtr<ElementDocument> document);

    friend class ElementAccess;
};

}  // namespace Rml
