// Context: documents, size, update and render.

#include "RmlUi/Core/Context.h"

#include "CoreState.h"
#include "DocumentBuilder.h"
#include "ElementAccess.h"
#include "FrameState.h"
#include "InteractionHooks.h"
#include "Painter.h"
#include "RmlUi/Core/ElementDocument.h"
#include "RmlUi/Core/Log.h"
#include "RmlUi/Core/RenderInterface.h"
#include "URL.h"

namespace Rml {

namespace {

// Recurses through the whole subtree, marking every element for style recomputation, so the
// recursion depth follows the tree depth.
void DirtyAllProperties(Element* element) {
    auto& e = ElementAccess::Of(element);
    e.properties_dirty = true;
    e.style_descendant_dirty = true;
    for (auto& child : e.children) DirtyAllProperties(child.get());
}

}  // namespace

Context::Context(const String& name_, RenderInterface* render_interface_)
    : frame(MakeUnique<ContextFrame>()),
      name(name_),
      render_interface(render_interface_),
      root(MakeUnique<Element>("#root")) {
    interaction = Detail::CreateContextInteraction(this);
}

Context::~Context() {
    // Documents are unloaded first, so unload events and OnDocumentUnloaded run while the
    // interaction state still exists. Parked documents and the root are then destroyed, and the
    // interaction is deleted last, after every element it could point to.
    UnloadAllDocuments();
    unloaded_documents.clear();
    root.reset();
    Detail::DestroyContextInteraction(this, interaction);
    interaction = nullptr;
}

void Context::SetDimensions(const Vector2i& new_dimensions) {
    // An unchanged size returns early with no event. Otherwise each document gets every property
    // dirtied, a full relayout, and a "resize" event.
    if (new_dimensions == dimensions) return;
    dimensions = new_dimensions;
    Detail::NoteChange(this);
    for (int i = 0; i < GetNumDocuments(); ++i) {
        ElementDocument* document = GetDocument(i);
        DirtyAllProperties(document);
        auto& layout = ElementAccess::DocumentOf(document);
        layout.layout_dirty = layout.layout_full = true;
        document->DispatchEvent("resize", Dictionary());
    }
}

void Context::SetDensityIndependentPixelRatio(float ratio) {
    // Exact float comparison. A changed ratio triggers the same dirtying as a resize but
    // dispatches no event.
    if (ratio == density_independent_pixel_ratio) return;
    density_independent_pixel_ratio = ratio;
    Detail::NoteChange(this);
    for (int i = 0; i < GetNumDocuments(); ++i) {
        ElementDocument* document = GetDocument(i);
        DirtyAllProperties(document);
        auto& layout = ElementAccess::DocumentOf(document);
        layout.layout_dirty = layout.layout_full = true;
    }
}

bool Context::Update() {
    Detail::UpdateInteraction(this);
    // The count is read again on each pass, so documents added during an update are also updated.
    for (int i = 0; i < GetNumDocuments(); ++i) GetDocument(i)->UpdateDocument();
    // Documents unloaded earlier were parked so they outlived the handlers still running on them;
    // they are destroyed here, at the end of the next update.
    if (!unloaded_documents.empty()) unloaded_documents.clear();
    return true;
}

bool Context::Render() {
    // The render interface's context pointer is set only while painting runs, and without a render
    // interface nothing is painted.
    if (!render_interface) return false;
    render_interface->context = this;
    Painter::RenderContext(this);
    render_interface->context = nullptr;
    return true;
}

bool Context::IsRenderPending() const { return !Painter::FrameCurrent(this); }

ElementDocument* Context::AddDocument(UniquePtr<ElementDocument> document) {
    ElementDocument* raw = document.get();
    Detail::NoteChange(this);
    ElementAccess::DocumentOf(raw).context = this;
    ElementAccess::Of(raw).parent = root.get();
    auto& r = ElementAccess::Of(root.get());
    // A new document goes right after the existing documents, so it is last among them. Any
    // children stored after num_dom_children stay behind it.
    r.children.insert(r.children.begin() + r.num_dom_children, std::move(document));
    ++r.num_dom_children;
    return raw;
}

ElementDocument* Context::CreateDocument(const String& instancer_name) {
    ElementDocument* document = AddDocument(MakeUnique<ElementDocument>(instancer_name));
    document->SetProperty(PropertyId::Visibility, Property(int(Style::Visibility::Hidden), Property::KEYWORD));
    return document;
}

ElementDocument* Context::LoadDocument(const String& document_path) {
    FileInterface* files = GetCoreState().file_interface;
    String rml;
    // A missing file interface or a failed read logs a warning and returns nullptr without adding
    // a document.
    if (!files || !files->LoadFile(document_path, rml)) {
        Log::Message(Log::LT_WARNING, "Failed to load document '%s': the file could not be opened.",
                     document_path.c_str());
        return nullptr;
    }
    ElementDocument* document = AddDocument(MakeUnique<ElementDocument>("body"));
    // Loaded documents start hidden until shown.
    document->SetProperty(PropertyId::Visibility, Property(int(Style::Visibility::Hidden), Property::KEYWORD));
    // The source URL is passed both raw and in URL::SourceForm, whereas the in-memory variant
    // passes the caller's URL twice.
    DocumentBuilder::BuildDocument(document, rml, document_path, URL::SourceForm(document_path));
    // The order matters: handlers see the built tree, then data models are bound, then the
    // document is updated once before it is returned.
    document->DispatchEvent("load", Dictionary());
    Detail::UpdateDataModels(this);
    document->UpdateDocument();
    return document;
}

ElementDocument* Context::LoadDocumentFromMemory(const String& document_rml, const String& source_url) {
    ElementDocument* document = AddDocument(MakeUnique<ElementDocument>("body"));
    document->SetProperty(PropertyId::Visibility, Property(int(Style::Visibility::Hidden), Property::KEYWORD));
    DocumentBuilder::BuildDocument(document, document_rml, source_url, source_url);
    document->DispatchEvent("load", Dictionary());
    Detail::UpdateDataModels(this);
    document->UpdateDocument();
    return document;
}

void Context::UnloadDocument(ElementDocument* document) {
    auto& r = ElementAccess::Of(root.get());
    // Only documents are searched; a pointer that is not one of them is ignored and no events
    // fire.
    for (int i = 0; i < r.num_dom_children; ++i) {
        if (r.children[size_t(i)].get() != document) continue;
        // The unload event and interaction cleanup run while the document is still in the tree. It
        // is then moved to unloaded_documents rather than destroyed, so it stays valid until the
        // next Update or the destructor.
        Detail::NoteChange(this);
        document->DispatchEvent("unload", Dictionary());
        Detail::OnDocumentUnloaded(this, document);
        ElementPtr owned = std::move(r.children[size_t(i)]);
        r.children.erase(r.children.begin() + i);
        --r.num_dom_children;
        unloaded_documents.push_back(std::move(owned));
        return;
    }
}

void Context::UnloadAllDocuments() {
    while (root && GetNumDocuments() > 0) UnloadDocument(GetDocument(GetNumDocuments() - 1));
}

void Context::MoveDocument(ElementDocument* document, bool to_front) {
    auto& r = ElementAccess::Of(root.get());
    auto& list = r.children;
    for (int i = 0; i < r.num_dom_children; ++i) {
        if (list[size_t(i)].get() != document) continue;
        Detail::NoteChange(this);
        ElementPtr owned = std::move(list[size_t(i)]);
        list.erase(list.begin() + i);
        // to_front puts the document at the last document position, otherwise at index 0. For
        // example, [A,B,C] with A to front becomes [B,C] after the erase and then [B,C,A].
        list.insert(to_front ? list.begin() + (r.num_dom_children - 1) : list.begin(), std::move(owned));
        return;
    }
}

ElementDocument* Context::GetDocument(const String& id) {
    for (int i = 0; i < GetNumDocuments(); ++i) {
        ElementDocument* document = GetDocument(i);
        // Returns the first document whose id matches, or nullptr.
        if (document->GetId() == id) return document;
    }
    return nullptr;
}

ElementDocument* Context::GetDocument(int index) { return static_cast<ElementDocument*>(root->GetChild(index)); }

int Context::GetNumDocuments() const { return root->GetNumChildren(); }

Element* Context::GetElementAtPoint(Vector2f point, const Element* ignore_element, Element* element) const {
    return Painter::HitTest(this, point, ignore_element, element);
}

void Context::ReleaseGeometry() {
    for (int i = 0; i < GetNumDocuments(); ++i) Painter::ReleaseGeometry(GetDocument(i));
}

}  // namespace Rml
