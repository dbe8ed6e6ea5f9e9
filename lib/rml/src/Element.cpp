// Element: identity, classes, attributes, inline style and the tree.

#include "RmlUi/Core/Element.h"

#include <algorithm>

#include "DocumentBuilder.h"
#include "ElementAccess.h"
#include "FrameState.h"
#include "InteractionHooks.h"
#include "Painter.h"
#include "RmlUi/Core/Context.h"
#include "RmlUi/Core/ElementDocument.h"
#include "RmlUi/Core/Log.h"
#include "RmlUi/Core/StringUtilities.h"
#include "RmlUi/Core/StyleSheetSpecification.h"
#include "StyleCascade.h"

namespace Rml {

// Tags are stored lowercased, so tag comparisons elsewhere expect lowercase names.
Element::Element(const String& tag_) { state.tag = StringUtilities::ToLower(tag_); }

Element::~Element() {
    // Children first, so that hooks of the interaction code see intact parents.
    while (!state.children.empty()) state.children.pop_back();
    // Always: the interaction code drops hover and focus references to the element here.
    Detail::DestroyEventDispatcher(this);
    // Decoration is torn down only when the element has some.
    if (state.decoration) Detail::DestroyDecoration(this);
}

// ---- Identity, classes, pseudo-classes ---------------------------------------------------------

void Element::SetId(const String& new_id) { SetAttribute("id", new_id); }

// Keeps classes (ordered, for the class attribute text) and class_set (for lookups) in step.
// Setting a class that is already in the wanted state does nothing.
void Element::SetClass(const String& class_name, bool activate) {
    if (activate == IsClassSet(class_name)) return;
    if (activate) {
        state.classes.push_back(class_name);
        state.class_set.insert(class_name);
    } else {
        // The early return guarantees the name is present, so find never returns end here.
        state.classes.erase(std::find(state.classes.begin(), state.classes.end(), class_name));
        state.class_set.erase(class_name);
    }
    // The class attribute text is not rebuilt now; SyncClassAttribute does that at the next
    // attribute access.
    state.class_attribute_stale = true;
    DirtyDefinition();
}

// Writes the joined class list straight into the attribute map, bypassing OnAttributeChange, so
// the classes are not reparsed. It runs inside const readers, which is why the stored attributes
// must be mutable.
void Element::SyncClassAttribute() const {
    if (!state.class_attribute_stale) return;
    state.class_attribute_stale = false;
    state.attributes["class"] = GetClassNames();
}

bool Element::IsClassSet(const String& class_name) const { return state.class_set.count(class_name) != 0; }

void Element::SetClassNames(const String& class_names) { SetAttribute("class", class_names); }

String Element::GetClassNames() const {
    String joined;
    StringUtilities::JoinString(joined, state.classes, ' ');
    return joined;
}

// Pseudo-classes are a plain vector without duplicates. A redundant set or clear returns before
// anything is dirtied.
void Element::SetPseudoClass(const String& pseudo_class, bool activate) {
    auto it = std::find(state.pseudo_classes.begin(), state.pseudo_classes.end(), pseudo_class);
    if (activate == (it != state.pseudo_classes.end())) return;
    if (activate)
        state.pseudo_classes.push_back(pseudo_class);
    else
        state.pseudo_classes.erase(it);
    DirtyDefinition();
}

bool Element::IsPseudoClassSet(const String& pseudo_class) const {
    return std::find(state.pseudo_classes.begin(), state.pseudo_classes.end(), pseudo_class) !=
           state.pseudo_classes.end();
}

// ---- Attributes --------------------------------------------------------------------------------

void Element::SetAttributes(const ElementAttributes& changed) {
    // Brings the class attribute up to date before the changed values are merged in.
    SyncClassAttribute();
    for (const auto& [name, value] : changed) state.attributes[name] = value;
    // Each changed name is then applied to the element's id, classes, inline style or selector
    // state.
    OnAttributeChange(changed);
}

// Both overloads sync the class attribute first, so "class" reflects SetClass calls. The returned
// pointer refers into the attribute map.
Variant* Element::GetAttribute(const String& name) {
    SyncClassAttribute();
    auto it = state.attributes.find(name);
    return it == state.attributes.end() ? nullptr : &it->second;
}

const Variant* Element::GetAttribute(const String& name) const {
    SyncClassAttribute();
    auto it = state.attributes.find(name);
    return it == state.attributes.end() ? nullptr : &it->second;
}

bool Element::HasAttribute(const String& name) const { return GetAttribute(name) != nullptr; }

void Element::RemoveAttribute(const String& name) {
    SyncClassAttribute();
    auto it = state.attributes.find(name);
    if (it == state.attributes.end()) return;
    state.attributes.erase(it);
    ElementAttributes changed;
    // The removal is reported as a change to an empty Variant, so the same handling as for a new
    // value runs.
    changed.emplace(name, Variant());
    OnAttributeChange(changed);
}

// Keeps derived state in step with the attributes. id and class are copied into their fields,
// style is reparsed into the inline properties, and any other name only dirties the definition.
void Element::OnAttributeChange(const ElementAttributes& changed) {
    for (const auto& [name, value] : changed) {
        if (name == "id") {
            state.id = value.Get<String>();
            DirtyDefinition();
        } else if (name == "class") {
            state.classes.clear();
            state.class_set.clear();
            const String text = value.Get<String>();
            size_t i = 0;
            // Splits on whitespace and drops repeats, keeping first occurrences: "a  b a" gives
            // the classes a and b.
            while (i < text.size()) {
                while (i < text.size() && StringUtilities::IsWhitespace(text[i])) ++i;
                size_t j = i;
                while (j < text.size() && !StringUtilities::IsWhitespace(text[j])) ++j;
                if (j > i) {
                    String name_ = text.substr(i, j - i);
                    if (state.class_set.insert(name_).second) state.classes.push_back(std::move(name_));
                }
                i = j;
            }
            DirtyDefinition();
        } else if (name == "style") {
            // An inline style attribute replaces every inline property set before.
            state.inline_properties.Clear();
            // The owner document's source URL tags the parsed properties; detached elements use an
            // empty one.
            const String source = state.owner_document ? state.owner_document->GetSourceURL() : String();
            DocumentBuilder::ParseInlineStyle(state.inline_properties, value.Get<String>(), source);
            DirtyProperties();
        } else {
            // Attribute selectors may match differently now.
            DirtyDefinition();
        }
    }
}

// ---- Style -------------------------------------------------------------------------------------

bool Element::SetProperty(const String& name, const String& value) {
    // A shorthand parses into several properties. Each is merged into the inline set, overriding
    // any earlier value of the same property.
    PropertyDictionary parsed;
    if (!StyleSheetSpecification::ParsePropertyDeclaration(parsed, name, value)) {
        Log::Message(Log::LT_WARNING, "Syntax error parsing inline property declaration '%s: %s;'.", name.c_str(),
                     value.c_str());
        return false;
    }
    for (const auto& [pid, property] : parsed.GetProperties()) state.inline_properties.SetProperty(pid, property);
    DirtyProperties();
    return true;
}

// Rejects ids the specification does not know. A property without a definition is given the
// registered one.
bool Element::SetProperty(PropertyId pid, const Property& property) {
    if (!StyleSheetSpecification::GetProperty(pid)) return false;
    Property copy = property;
    if (!copy.definition) copy.definition = StyleSheetSpecification::GetProperty(pid);
    state.inline_properties.SetProperty(pid, copy);
    DirtyProperties();
    return true;
}

// Longhand names are removed directly, other names are tried as shorthands, and unknown names do
// nothing.
void Element::RemoveProperty(const String& name) {
    const PropertyId pid = StyleSheetSpecification::GetPropertyId(name);
    if (pid != PropertyId::Invalid) {
        RemoveProperty(pid);
        return;
    }
    // A shorthand: remove every property it sets.
    PropertyDictionary parsed;
    const ShorthandId sid = StyleSheetSpecification::GetShorthandId(name);
    if (sid == ShorthandId::Invalid) return;
    // The value "0" is parsed only to learn which properties the shorthand expands to; the parsed
    // values themselves are discarded.
    StyleSheetSpecification::Get().ParseShorthandDeclaration(parsed, sid, "0");
    for (const auto& [p, unused] : parsed.GetProperties()) state.inline_properties.RemoveProperty(p);
    DirtyProperties();
}

void Element::RemoveProperty(PropertyId pid) {
    // Removing a property that is not set inline does nothing and dirties nothing.
    if (!state.inline_properties.GetProperty(pid)) return;
    state.inline_properties.RemoveProperty(pid);
    DirtyProperties();
}

const Property* Element::GetProperty(const String& name) {
    return GetProperty(StyleSheetSpecification::GetPropertyId(name));
}

const Property* Element::GetProperty(PropertyId pid) { return StyleCascade::GetProperty(this, pid); }

// Inline values win; otherwise the style sheet value is returned, after the cascade is brought up
// to date.
const Property* Element::GetLocalProperty(PropertyId pid) {
    if (const Property* p = state.inline_properties.GetProperty(pid)) return p;
    StyleCascade::UpdateElement(this);
    return state.sheet_properties.GetProperty(pid);
}

// Updates the cascade first, so the returned values reflect pending class, attribute and property
// changes.
const Style::ComputedValues& Element::GetComputedValues() {
    StyleCascade::UpdateElement(this);
    return state.computed;
}

// A new definition always means the properties must be recomputed too.
void Element::DirtyDefinition() {
    state.definition_dirty = true;
    DirtyProperties();
}

void Element::DirtyProperties() {
    state.properties_dirty = true;
    DirtyStyleAncestors();
    // The cascade asks for layout, geometry or a new painting order when the values change; the
    // hover chain and cursor are tested again.
    Detail::NoteChange(this);
}

void Element::DirtyStyleAncestors() {
    // Stops at the first ancestor that is already flagged. The loop relies on every flagged
    // element's ancestors being flagged as well.
    for (Element* e = state.parent; e && !e->state.style_descendant_dirty; e = e->state.parent)
        e->state.style_descendant_dirty = true;
}

// Records the element for layout in its owner document; a detached element only reports the
// change.
void Element::DirtyLayout() {
    Detail::NoteChange(this);
    if (!state.owner_document) return;
    auto& document = ElementAccess::DocumentOf(state.owner_document);
    document.layout_dirty = true;
    if (document.layout_full) return;
    auto& list = document.layout_dirty_elements;
    // Only a repeat of the last entry is caught, so the same element can appear more than once if
    // others come between.
    if (!list.empty() && list.back() == this) return;
    // Once 32 elements are listed, the next distinct call, such as the 33rd, switches the document
    // to a full layout and clears the list.
    if (list.size() >= 32) {
        document.layout_full = true;
        list.clear();
        return;
    }
    list.push_back(this);
}

// ---- Geometry ----------------------------------------------------------------------------------

const Box& Element::GetBox() { return state.box; }

Vector2f Element::GetAbsoluteOffset(Box::Area area) { return state.absolute_position + state.box.GetPosition(area); }

bool Element::GetIntrinsicDimensions(Vector2f&, float&) { return false; }

// Walks up through the ancestors as far as the owner document; any display none or visibility
// hidden on the way hides the element. Computed values are read as stored, without updating the
// cascade.
bool Element::IsVisible() const {
    for (const Element* e = this; e; e = e->state.parent) {
        if (e->state.computed.d.display == Style::Display::None ||
            e->state.computed.d.visibility == Style::Visibility::Hidden)
            return false;
        if (e->state.owner_document == e) break;
    }
    return true;
}

// An auto z-index counts as 0.
float Element::GetZIndex() const {
    return state.computed.d.z_index.type == Style::ZIndex::Auto ? 0.0f : state.computed.d.z_index.value;
}

float Element::ResolveLength(const Property& property, float base) {
    return StyleCascade::ResolveLength(this, property, base);
}

float Element::GetLineHeight() { return GetComputedValues().line_height().value; }

void Element::OnPropertyChange(const PropertyIdSet&) {}

// ---- Tree --------------------------------------------------------------------------------------

Context* Element::GetContext() const { return state.owner_document ? state.owner_document->GetContext() : nullptr; }

RenderInterface* Element::GetRenderInterface() const {
    Context* context = GetContext();
    return context ? context->GetRenderInterface() : nullptr;
}

// Only DOM children are searched, so the last DOM child, or any non-DOM child, gets nullptr.
Element* Element::GetNextSibling() const {
    if (!state.parent) return nullptr;
    const State& siblings = state.parent->state;
    for (int i = 0; i + 1 < siblings.num_dom_children; ++i)
        if (siblings.children[size_t(i)].get() == this) return siblings.children[size_t(i) + 1].get();
    return nullptr;
}

Element* Element::GetPreviousSibling() const {
    if (!state.parent) return nullptr;
    const State& siblings = state.parent->state;
    for (int i = 1; i < siblings.num_dom_children; ++i)
        if (siblings.children[size_t(i)].get() == this) return siblings.children[size_t(i) - 1].get();
    return nullptr;
}

// Only DOM children count; they occupy the front of the children vector.
Element* Element::GetFirstChild() const { return state.num_dom_children > 0 ? state.children.front().get() : nullptr; }
Element* Element::GetLastChild() const {
    return state.num_dom_children > 0 ? state.children[size_t(state.num_dom_children) - 1].get() : nullptr;
}

Element* Element::GetChild(int index) const {
    if (index < 0 || index >= state.num_dom_children) return nullptr;
    return state.children[size_t(index)].get();
}

// Non-DOM children are stored after the num_dom_children DOM ones.
int Element::GetNumChildren(bool include_non_dom_elements) const {
    return include_non_dom_elements ? int(state.children.size()) : state.num_dom_children;
}

// Sets the owner for the whole subtree, non-DOM children included, and marks every element's style
// dirty so it is restyled for its new document.
void Element::SetOwnerDocumentRecursive(ElementDocument* document) {
    state.owner_document = document;
    state.definition_dirty = true;
    state.properties_dirty = true;
    state.style_descendant_dirty = true;
    for (auto& child : state.children) child->SetOwnerDocumentRecursive(document);
}

// DOM children are inserted after the last DOM child, which keeps them ahead of non-DOM children.
// Non-DOM children go at the very end.
Element* Element::AppendChild(ElementPtr element, bool dom_element) {
    if (!element) return nullptr;
    Element* raw = element.get();
    raw->state.parent = this;
    if (dom_element) {
        state.children.insert(state.children.begin() + state.num_dom_children, std::move(element));
        ++state.num_dom_children;
    } else {
        state.children.push_back(std::move(element));
    }
    // The owner and the dirty flags are set before OnChildAdd, so the hook sees a child that
    // already belongs to this document.
    raw->SetOwnerDocumentRecursive(state.owner_document);
    raw->DirtyStyleAncestors();
    DirtyLayout();
    if (state.owner_document) Painter::OnTreeChange(state.owner_document);
    OnChildAdd(raw);
    return raw;
}

// Inserts before adjacent among the DOM children. If adjacent is null, or is not a DOM child of
// this element, the new element is appended instead.
Element* Element::InsertBefore(ElementPtr element, Element* adjacent) {
    if (!element) return nullptr;
    for (int i = 0; i < state.num_dom_children; ++i) {
        if (state.children[size_t(i)].get() == adjacent) {
            Element* raw = element.get();
            raw->state.parent = this;
            state.children.insert(state.children.begin() + i, std::move(element));
            ++state.num_dom_children;
            raw->SetOwnerDocumentRecursive(state.owner_document);
            raw->DirtyStyleAncestors();
            DirtyLayout();
            if (state.owner_document) Painter::OnTreeChange(state.owner_document);
            OnChildAdd(raw);
            return raw;
        }
    }
    return AppendChild(std::move(element));
}

// Searches all children, DOM or not, and returns the detached subtree to the caller, who destroys
// it by dropping the pointer. An element that is not a child gives nullptr.
ElementPtr Element::RemoveChild(Element* element) {
    for (size_t i = 0; i < state.children.size(); ++i) {
        if (state.children[i].get() != element) continue;
        // The hook runs while the child is still attached.
        OnChildRemove(element);
        // The element may be among the dirty ones the document keeps: lay out everything.
        if (state.owner_document) {
            ElementAccess::DocumentOf(state.owner_document).layout_full = true;
            // The painting order also serves hit tests before the next update.
            Painter::OnTreeChange(state.owner_document);
        }
        ElementPtr owned = std::move(state.children[i]);
        state.children.erase(state.children.begin() + long(i));
        // Only a removal from the DOM range lowers the DOM count.
        if (int(i) < state.num_dom_children) --state.num_dom_children;
        owned->state.parent = nullptr;
        // The detached subtree loses its owner document and is marked dirty, so it is restyled
        // when reattached.
        owned->SetOwnerDocumentRecursive(nullptr);
        DirtyLayout();
        return owned;
    }
    return nullptr;
}

// Only DOM descendants are matched, never the element itself; an empty id matches nothing.
Element* Element::GetElementById(const String& element_id) {
    if (element_id.empty()) return nullptr;
    // Breadth-first, as documents are usually shallow and ids near the top are asked for most.
    Vector<Element*> queue{this};
    for (size_t i = 0; i < queue.size(); ++i) {
        Element* e = queue[i];
        if (e != this && e->state.id == element_id) return e;
        for (int c = 0; c < e->state.num_dom_children; ++c) queue.push_back(e->state.children[size_t(c)].get());
    }
    return nullptr;
}

// Searches DOM descendants only, depth-first in document order, appending matches to elements
// without clearing it. Tags are stored lowercase, so tag_name must be lowercase too.
void Element::GetElementsByTagName(ElementList& elements, const String& tag_name) {
    for (int c = 0; c < state.num_dom_children; ++c) {
        Element* child = state.children[size_t(c)].get();
        if (child->state.tag == tag_name) elements.push_back(child);
        child->GetElementsByTagName(elements, tag_name);
    }
}

// Same order as the tag search; matching is by exact class name.
void Element::GetElementsByClassName(ElementList& elements, const String& class_name) {
    for (int c = 0; c < state.num_dom_children; ++c) {
        Element* child = state.children[size_t(c)].get();
        if (child->IsClassSet(class_name)) elements.push_back(child);
        child->GetElementsByClassName(elements, class_name);
    }
}

// Clears content, then serialises only the DOM children and concatenates them.
void Element::GetInnerRML(String& content) const {
    content.clear();
    for (int c = 0; c < state.num_dom_children; ++c) content += DocumentBuilder::ToRml(state.children[size_t(c)].get());
}

String Element::GetInnerRML() const {
    String content;
    GetInnerRML(content);
    return content;
}

// Removes DOM children one by one from the front, destroying each as its returned pointer is
// dropped. An empty string just clears the element.
void Element::SetInnerRML(const String& rml) {
    while (state.num_dom_children > 0) RemoveChild(state.children.front().get());
    if (!rml.empty()) DocumentBuilder::ParseInner(this, rml);
}

}  // namespace Rml
