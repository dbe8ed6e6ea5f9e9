#pragma once
// A node of a document: tag, attributes, classes, style, children, box.

#include "RmlUi/Core/Box.h"
#include "RmlUi/Core/ComputedValues.h"
#include "RmlUi/Core/ID.h"
#include "RmlUi/Core/NonCopyMoveable.h"
#include "RmlUi/Core/Property.h"
#include "RmlUi/Core/PropertyDictionary.h"
#include "RmlUi/Core/PropertyIdSet.h"
#include "RmlUi/Core/Types.h"
#include "RmlUi/Core/Variant.h"

namespace Rml {

class EventDispatcher;
class ElementDecoration;
class DataModel;
struct ElementPaintData;
class StyleSheet;

class Element : public NonCopyMoveable {
public:
    explicit Element(const String& tag);
    virtual ~Element();

    // ---- Identity, classes, pseudo-classes -------------------------------------------------------
    const String& GetTagName() const { return state.tag; }
    const String& GetId() const { return state.id; }
    void SetId(const String& id);

    void SetClass(const String& class_name, bool activate);
    bool IsClassSet(const String& class_name) const;
    void SetClassNames(const String& class_names);
    String GetClassNames() const;
    const StringList& GetClassList() const { return state.classes; }

    void SetPseudoClass(const String& pseudo_class, bool activate);
    bool IsPseudoClassSet(const String& pseudo_class) const;
    const StringList& GetActivePseudoClasses() const { return state.pseudo_classes; }

    // ---- Attributes ------------------------------------------------------------------------------
    template <typename T>
    void SetAttribute(const String& name, const T& value) {
        Dictionary changed;
        changed.emplace(name, Variant(value));
        SetAttributes(changed);
    }
    void SetAttributes(const ElementAttributes& attributes);
    Variant* GetAttribute(const String& name);
    const Variant* GetAttribute(const String& name) const;
    template <typename T>
    T GetAttribute(const String& name, const T& default_value) const {
        const Variant* v = GetAttribute(name);
        return v ? v->Get<T>(default_value) : default_value;
    }
    bool HasAttribute(const String& name) const;
    void RemoveAttribute(const String& name);
    const ElementAttributes& GetAttributes() const {
        SyncClassAttribute();
        return state.attributes;
    }
    int GetNumAttributes() const { return int(GetAttributes().size()); }

    // ---- Style -----------------------------------------------------------------------------------
    // Sets an inline property (beats every style sheet rule); false, with a log entry, when the name
    // is unknown or the value does not parse.
    bool SetProperty(const String& name, const String& value);
    bool SetProperty(PropertyId id, const Property& property);
    void RemoveProperty(const String& name);
    void RemoveProperty(PropertyId id);
    // The property's value in force for this element (inline, sheet, inherited or default); null for an
    // unknown id.
    const Property* GetProperty(const String& name);
    const Property* GetProperty(PropertyId id);
    template <typename T>
    T GetProperty(const String& name) {
        const Property* p = GetProperty(name);
        return p ? p->Get<T>() : T();
    }
    // Only a property set on this element (inline or by a sheet rule), without inheritance or default.
    const Property* GetLocalProperty(PropertyId id);
    const PropertyDictionary& GetInlineProperties() const { return state.inline_properties; }
    // The computed style; brought up to date on demand.
    const Style::ComputedValues& GetComputedValues();

    // ---- Geometry --------------------------------------------------------------------------------
    const Box& GetBox();
    // The absolute position of the area's top-left corner in the context.
    Vector2f GetAbsoluteOffset(Box::Area area = Box::CONTENT);
    float GetAbsoluteLeft() { return GetAbsoluteOffset(Box::BORDER).x; }
    float GetAbsoluteTop() { return GetAbsoluteOffset(Box::BORDER).y; }
    float GetOffsetWidth() { return GetBox().GetSize(Box::BORDER).x; }
    float GetOffsetHeight() { return GetBox().GetSize(Box::BORDER).y; }
    float GetClientWidth() { return GetBox().GetSize(Box::PADDING).x; }
    float GetClientHeight() { return GetBox().GetSize(Box::PADDING).y; }
    // The baseline of the element's first line, from the top of its content box.
    float GetBaseline() const { return state.baseline; }
    // Replaced elements report their natural size; false for ordinary elements.
    virtual bool GetIntrinsicDimensions(Vector2f& dimensions, float& ratio);
    bool IsVisible() const;
    float GetZIndex() const;
    float GetLineHeight();
    // A length property in pixels for this element (em, rem, dp, vw, vh; percentages of base).
    float ResolveLength(const Property& property, float base = 0);
    // Flags the owning document's layout.
    void DirtyLayout();

    // ---- Tree ------------------------------------------------------------------------------------
    Element* GetParentNode() const { return state.parent; }
    ElementDocument* GetOwnerDocument() const { return state.owner_document; }
    Context* GetContext() const;
    RenderInterface* GetRenderInterface() const;
    Element* GetNextSibling() const;
    Element* GetPreviousSibling() const;
    Element* GetFirstChild() const;
    Element* GetLastChild() const;
    Element* GetChild(int index) const;
    // DOM children only, unless include_non_dom_elements.
    int GetNumChildren(bool include_non_dom_elements = false) const;
    bool HasChildNodes() const { return state.num_dom_children > 0; }
    // A non-DOM child (like the fill of a progress bar) is matched by selectors and drawn, but not
    // counted or returned by the DOM accessors.
    Element* AppendChild(ElementPtr element, bool dom_element = true);
    Element* InsertBefore(ElementPtr element, Element* adjacent_element);
    ElementPtr RemoveChild(Element* element);

    Element* GetElementById(const String& id);
    void GetElementsByTagName(ElementList& elements, const String& tag);
    void GetElementsByClassName(ElementList& elements, const String& class_name);
    // The element's content as RML text.
    void GetInnerRML(String& content) const;
    String GetInnerRML() const;
    // Replaces the children by the parsed RML.
    void SetInnerRML(const String& rml);

    // ---- Events (defined by the interaction code) -------------------------------------------------
    void AddEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);
    void RemoveEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);
    // False when the event was interrupted.
    bool DispatchEvent(const String& type, const Dictionary& parameters);
    void Focus();
    void Blur();
    void Click();

    // ---- Hooks for subclasses ---------------------------------------------------------------------
    virtual void OnUpdate() {}
    virtual void OnRender() {}
    virtual void OnLayout() {}
    virtual void OnResize() {}
    virtual void OnAttributeChange(const ElementAttributes& changed_attributes);
    virtual void OnPropertyChange(const PropertyIdSet& changed_properties);
    virtual void OnChildAdd(Element* /*child*/) {}
    virtual void OnChildRemove(Element* /*child*/) {}

private:
    // The engine's own modules reach this state through ElementAccess (an internal header of the
    // library); nothing else touches it, so the tree and its counts stay consistent.
    friend class ElementAccess;

    struct State {
        String tag;
        String id;
        StringList classes;              // in the order set
        UnorderedSet<String> class_set;  // the same names, for lookups in constant time
        StringList pseudo_classes;
        // The class attribute is written again from the class list when read after a SetClass (so
        // that n calls cost n, not n^2): the attributes change under const access.
        mutable ElementAttributes attributes;
        mutable bool class_attribute_stale = false;

        Element* parent = nullptr;
        ElementDocument* owner_document = nullptr;
        Vector<ElementPtr> children;  // DOM children first, then non-DOM ones
        int num_dom_children = 0;

        PropertyDictionary inline_properties;
        PropertyDictionary sheet_properties;
        Style::ComputedValues computed;
        bool definition_dirty = true;
        bool style_initialised = false;  // rules matched at least once
        bool properties_dirty = true;
        // Some descendant needs its style brought up to date (set on every ancestor of a dirty element).
        bool style_descendant_dirty = true;

        Box box;
        Vector2f absolute_position;        // top-left of the border box
        Element* offset_parent = nullptr;  // the element layout_offset is measured from
        Vector2f layout_offset;            // border-box top-left from offset_parent's border-box top-left
        Vector2f relative_offset;          // shift of position: relative
        float baseline = 0;
        bool in_layout = false;  // false for display:none subtrees and for elements not yet laid out
        // Absolutely positioned boxes: where the last layout placed them from, so that a change inside
        // one can be laid out again without the rest of the document.
        Element* abs_containing_block = nullptr;
        Element* abs_static_parent = nullptr;
        Vector2f abs_static_position;
        uint32_t abs_layout_generation = 0;

        UniquePtr<ElementPaintData> paint_data;

        // Owned by the interaction code (events, decorators and transitions, data models).
        EventDispatcher* event_dispatcher = nullptr;
        ElementDecoration* decoration = nullptr;
        DataModel* data_model = nullptr;
    };
    State state;

    // Flags the element's matched rules for re-evaluation (class, pseudo-class or attribute change).
    void DirtyDefinition();
    // Flags the computed values for recomputation, and with them the subtree's inherited values.
    void DirtyProperties();
    // Flags the ancestors, so that the cascade reaches this element.
    void DirtyStyleAncestors();
    void SetOwnerDocumentRecursive(ElementDocument* document);
    void SyncClassAttribute() const;
};

}  // namespace Rml
