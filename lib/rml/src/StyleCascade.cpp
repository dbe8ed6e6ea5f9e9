// The cascade: which sheet rules apply to an element (specificity, then source order), inline
// properties over them, inheritance from the parent, and the computation of final values.

#include "StyleCascade.h"

#include <algorithm>

#include "ElementAccess.h"
#include "InteractionHooks.h"
#include "LengthRange.h"
#include "RmlUi/Core/Context.h"
#include "RmlUi/Core/ElementDocument.h"
#include "RmlUi/Core/StyleSheetSpecification.h"
#include "StyleSheet.h"

namespace Rml {

namespace {

using namespace Style;

// ---- Matching ----------------------------------------------------------------------------------

void MatchRules(Element* element, PropertyDictionary& out) {
    // The output is cleared first, so an element outside any document, or a text node, ends up
    // with no sheet properties at all.
    out.Clear();
    ElementDocument* document = element->GetOwnerDocument();
    if (!document || element->GetTagName() == "#text") return;
    int sheet_offset = 0;
    // Rules are numbered across sheets: each sheet's rule indices start after the rule count of
    // every earlier sheet. For example, when the first sheet has 3 rules, rule 1 of the second
    // sheet with specificity 100 weighs 100 + 3 + 1 = 104.
    for (const auto& sheet : ElementAccess::DocumentOf(document).style_sheets) {
        if (!sheet) continue;
        for (const StyleRule& rule : sheet->GetRules()) {
            if (!rule.selector.Matches(element)) continue;
            // Ties on the selector's weight go to the later rule, and to the later sheet.
            const int weight = rule.specificity + sheet_offset + rule.index;
            for (const auto& [id, property] : rule.properties->GetProperties()) {
                const Property* existing = out.GetProperty(id);
                // Only a strictly higher weight keeps the existing value, so an equal weight lets
                // the later rule win.
                if (existing && existing->specificity > weight) continue;
                Property copy = property;
                // The weight is stored in the copy, so later rules compare against it rather than
                // against the raw selector specificity.
                copy.specificity = weight;
                out.SetProperty(id, copy);
            }
        }
        sheet_offset += int(sheet->GetRules().size());
    }
}

// Two dictionaries are equal when they have the same count and every entry of a has an equal entry
// in b; together these rule out extra ids in b.
bool SameProperties(const PropertyDictionary& a, const PropertyDictionary& b) {
    if (a.GetNumProperties() != b.GetNumProperties()) return false;
    for (const auto& [id, p] : a.GetProperties()) {
        const Property* q = b.GetProperty(id);
        if (!q || *q != p) return false;
    }
    return true;
}

// Does nothing unless definition_dirty is set, and clears the flag before matching. When the
// matched set is unchanged, properties_dirty is left alone, so computed values are not recomputed.
void UpdateDefinition(Element* element) {
    auto& e = ElementAccess::Of(element);
    if (!e.definition_dirty) return;
    e.definition_dirty = false;
    PropertyDictionary matched;
    MatchRules(element, matched);
    if (SameProperties(matched, e.sheet_properties)) return;
    // The first match of a new element is no change of its definition: nothing to transition from.
    if (e.style_initialised) Detail::OnStyleDefinitionChange(element, e.sheet_properties, matched);
    e.style_initialised = true;
    e.sheet_properties = std::move(matched);
    // Makes the next Compute of this element rebuild its values from the new sheet properties.
    e.properties_dirty = true;
}

// ---- Value computation --------------------------------------------------------------------------

struct LengthContext {
    float font_size = 12;       // the element's (for em); the parent's while computing font-size
    float root_font_size = 12;  // the document's (rem)
    // Without a context these defaults make dp equal to px and make vw and vh resolve to 0.
    float dp_ratio = 1;
    Vector2f viewport{0, 0};
};

// Converts with 96 px per inch. For example, 12pt gives 12 * 96 / 72 = 16, 2em with a font size of
// 16 gives 32, and 50% of a base of 200 gives 100. Units not listed, such as keywords, give 0.
float ToPixelsUnclamped(const Property& p, const LengthContext& c, float percent_base) {
    const float v = p.value.Get<float>();
    switch (p.unit) {
        case Property::NUMBER:
        case Property::PX:
            return v;
        case Property::DP:
            return v * c.dp_ratio;
        case Property::EM:
            return v * c.font_size;
        case Property::REM:
            return v * c.root_font_size;
        case Property::VW:
            return v * c.viewport.x * 0.01f;
        case Property::VH:
            return v * c.viewport.y * 0.01f;
        case Property::PERCENT:
            return v * percent_base * 0.01f;
        case Property::INCH:
            return v * 96.0f;
        case Property::CM:
            return v * 96.0f / 2.54f;
        case Property::MM:
            return v * 96.0f / 25.4f;
        case Property::PT:
            return v * 96.0f / 72.0f;
        case Property::PC:
            return v * 16.0f;
        default:
            return 0;
    }
}

// Every length stored in computed values goes through ClampLength, so the fields stay inside the
// range that LengthRange.h defines.
float ToPixels(const Property& p, const LengthContext& c, float percent_base) {
    return ClampLength(ToPixelsUnclamped(p, c, percent_base));
}

// Percentages stay unresolved, with the percentage number itself clamped, and are resolved later
// against a base this file does not know. The 0 base is therefore never used for a percentage.
LengthPercentage ToLP(const Property& p, const LengthContext& c) {
    if (p.unit == Property::PERCENT) return {LengthPercentage::Percentage, ClampLength(p.value.Get<float>())};
    return {LengthPercentage::Length, ToPixels(p, c, 0)};
}

// Any keyword means auto.
LengthPercentageAuto ToLPA(const Property& p, const LengthContext& c) {
    if (p.unit == Property::KEYWORD) return {LengthPercentageAuto::Auto};
    if (p.unit == Property::PERCENT) return {LengthPercentageAuto::Percentage, ClampLength(p.value.Get<float>())};
    return {LengthPercentageAuto::Length, ToPixels(p, c, 0)};
}

// The stored integer is cast directly, so a keyword's index has to line up with the numbering of
// enum E.
template <typename E>
E Keyword(const Property& p) {
    return E(p.value.Get<int>());
}

// Writes one local property into the computed data. Ids not listed fall through to default and are
// ignored. Font size is not handled here; Compute sets it before any Apply call, because em units
// and line-height read it.
void Apply(ComputedValuesData& d, PropertyId id, const Property& p, const LengthContext& c) {
    using P = PropertyId;
    switch (id) {
        case P::MarginTop:
            d.margin_top = ToLPA(p, c);
            break;
        case P::MarginRight:
            d.margin_right = ToLPA(p, c);
            break;
        case P::MarginBottom:
            d.margin_bottom = ToLPA(p, c);
            break;
        case P::MarginLeft:
            d.margin_left = ToLPA(p, c);
            break;
        case P::PaddingTop:
            d.padding_top = ToLP(p, c);
            break;
        case P::PaddingRight:
            d.padding_right = ToLP(p, c);
            break;
        case P::PaddingBottom:
            d.padding_bottom = ToLP(p, c);
            break;
        case P::PaddingLeft:
            d.padding_left = ToLP(p, c);
            break;
        case P::BorderTopWidth:
            d.border_top_width = ToPixels(p, c, 0);
            break;
        case P::BorderRightWidth:
            d.border_right_width = ToPixels(p, c, 0);
            break;
        case P::BorderBottomWidth:
            d.border_bottom_width = ToPixels(p, c, 0);
            break;
        case P::BorderLeftWidth:
            d.border_left_width = ToPixels(p, c, 0);
            break;
        case P::BorderTopColor:
            d.border_top_color = p.value.Get<Colourb>();
            break;
        case P::BorderRightColor:
            d.border_right_color = p.value.Get<Colourb>();
            break;
        case P::BorderBottomColor:
            d.border_bottom_color = p.value.Get<Colourb>();
            break;
        case P::BorderLeftColor:
            d.border_left_color = p.value.Get<Colourb>();
            break;
        case P::BorderTopLeftRadius:
            d.border_top_left_radius = ToPixels(p, c, 0);
            break;
        case P::BorderTopRightRadius:
            d.border_top_right_radius = ToPixels(p, c, 0);
            break;
        case P::BorderBottomRightRadius:
            d.border_bottom_right_radius = ToPixels(p, c, 0);
            break;
        case P::BorderBottomLeftRadius:
            d.border_bottom_left_radius = ToPixels(p, c, 0);
            break;
        case P::Display:
            d.display = Keyword<Display>(p);
            break;
        case P::Position:
            d.position = Keyword<Position>(p);
            break;
        case P::Top:
            d.top = ToLPA(p, c);
            break;
        case P::Right:
            d.right = ToLPA(p, c);
            break;
        case P::Bottom:
            d.bottom = ToLPA(p, c);
            break;
        case P::Left:
            d.left = ToLPA(p, c);
            break;
        case P::Float:
            d.float_ = Keyword<Float>(p);
            break;
        case P::Clear:
            d.clear = Keyword<Clear>(p);
            break;
        case P::BoxSizing:
            d.box_sizing = Keyword<BoxSizing>(p);
            break;
        case P::ZIndex:
            // A keyword z-index gives the default-constructed ZIndex, and any number gives
            // ZIndex::Number.
            d.z_index = p.unit == Property::KEYWORD ? ZIndex{} : ZIndex{ZIndex::Number, p.value.Get<float>()};
            break;
        case P::Width:
            d.width = ToLPA(p, c);
            break;
        case P::Height:
            d.height = ToLPA(p, c);
            break;
        case P::MinWidth:
            d.min_width = ToLP(p, c);
            break;
        case P::MinHeight:
            d.min_height = ToLP(p, c);
            break;
        case P::MaxWidth:
        case P::MaxHeight: {
            // A keyword leaves m default-constructed. Percentages and lengths are clamped just as
            // for the other sizes.
            MaxSize m;
            if (p.unit == Property::PERCENT)
                m = {MaxSize::Percentage, ClampLength(p.value.Get<float>())};
            else if (p.unit != Property::KEYWORD)
                m = {MaxSize::Length, ToPixels(p, c, 0)};
            (id == P::MaxWidth ? d.max_width : d.max_height) = m;
            break;
        }
        case P::LineHeight:
            // A number line-height keeps its factor for inheritance. With a font size of 16, a
            // factor of 1.5 gives 24, and a child with a font size of 20 inherits the factor and
            // recomputes 30.
            if (p.unit == Property::NUMBER) {
                const float factor = p.value.Get<float>();
                d.line_height = {ClampLength(d.font_size * factor), LineHeight::Number, factor};
            } else {
                // A percentage is taken of the font size, so 150% at 16px gives 24. The Length
                // type means children inherit the 24px unchanged.
                d.line_height = {ToPixels(p, c, d.font_size), LineHeight::Length, 0};
            }
            break;
        case P::VerticalAlign:
            if (p.unit == Property::KEYWORD)
                d.vertical_align = Keyword<VerticalAlign>(p);
            else {
                d.vertical_align = VerticalAlign::Length;
                // A percentage refers to the line height, which Compute applies before this loop
                // for exactly this reason.
                d.vertical_align_length = ToPixels(p, c, d.line_height.value);
            }
            break;
        case P::OverflowX:
            d.overflow_x = Keyword<Overflow>(p);
            break;
        case P::OverflowY:
            d.overflow_y = Keyword<Overflow>(p);
            break;
        case P::Visibility:
            d.visibility = Keyword<Visibility>(p);
            break;
        case P::BackgroundColor:
            d.background_color = p.value.Get<Colourb>();
            break;
        case P::Color:
            d.color = p.value.Get<Colourb>();
            break;
        case P::ImageColor:
            d.image_color = p.value.Get<Colourb>();
            break;
        case P::Opacity:
            // Opacity is clamped to [0, 1].
            d.opacity = std::clamp(p.value.Get<float>(), 0.0f, 1.0f);
            break;
        case P::FontFamily:
            d.font_family = p.value.Get<String>();
            break;
        case P::FontStyle:
            d.font_style = Keyword<FontStyle>(p);
            break;
        case P::FontWeight:
            // Keyword value 1 gives bold and any other keyword gives normal. A numeric weight is
            // clamped to [1, 1000] and truncated to an integer.
            if (p.unit == Property::KEYWORD)
                d.font_weight = p.value.Get<int>() == 1 ? FontWeight::Bold : FontWeight::Normal;
            else
                d.font_weight = FontWeight(uint16_t(std::clamp(p.value.Get<float>(), 1.0f, 1000.0f)));
            break;
        case P::TextAlign:
            d.text_align = Keyword<TextAlign>(p);
            break;
        case P::TextDecoration:
            d.text_decoration = Keyword<TextDecoration>(p);
            break;
        case P::TextTransform:
            d.text_transform = Keyword<TextTransform>(p);
            break;
        case P::WhiteSpace:
            d.white_space = Keyword<WhiteSpace>(p);
            break;
        case P::WordBreak:
            d.word_break = Keyword<WordBreak>(p);
            break;
        case P::RowGap:
            d.row_gap = ToLP(p, c);
            break;
        case P::ColumnGap:
            d.column_gap = ToLP(p, c);
            break;
        case P::Cursor:
            d.cursor = p.value.Get<String>();
            break;
        case P::Drag:
            d.drag = Keyword<Drag>(p);
            break;
        case P::TabIndex:
            d.tab_index = Keyword<TabIndex>(p);
            break;
        case P::PointerEvents:
            d.pointer_events = Keyword<PointerEvents>(p);
            break;
        case P::Focus:
            d.focus = Keyword<Focus>(p);
            break;
        case P::AlignContent:
            d.align_content = Keyword<AlignContent>(p);
            break;
        case P::AlignItems:
            d.align_items = Keyword<AlignItems>(p);
            break;
        case P::AlignSelf:
            d.align_self = Keyword<AlignSelf>(p);
            break;
        case P::FlexBasis:
            d.flex_basis = ToLPA(p, c);
            break;
        case P::FlexDirection:
            d.flex_direction = Keyword<FlexDirection>(p);
            break;
        // Factors stay in the length range as well, so that their products with lengths stay finite.
        case P::FlexGrow:
            d.flex_grow = std::clamp(p.value.Get<float>(), 0.0f, max_length);
            break;
        case P::FlexShrink:
            d.flex_shrink = std::clamp(p.value.Get<float>(), 0.0f, max_length);
            break;
        case P::FlexWrap:
            d.flex_wrap = Keyword<FlexWrap>(p);
            break;
        case P::JustifyContent:
            d.justify_content = Keyword<JustifyContent>(p);
            break;
        case P::Decorator:
            // True only for the DECORATOR unit; any other unit clears the flag.
            d.has_decorator = p.unit == Property::DECORATOR;
            break;
        default:
            break;
    }
}

// The fields that children take over from their parent unless they set them.
void InheritFrom(ComputedValuesData& d, const ComputedValuesData& parent) {
    // Called before local properties are applied, so an element's own value always overwrites the
    // inherited one. Fields not copied here start from ComputedValuesData defaults.
    d.line_height = parent.line_height;
    d.color = parent.color;
    d.opacity = parent.opacity;
    d.font_family = parent.font_family;
    d.font_style = parent.font_style;
    d.font_weight = parent.font_weight;
    d.font_size = parent.font_size;
    d.text_align = parent.text_align;
    d.text_decoration = parent.text_decoration;
    d.text_transform = parent.text_transform;
    d.white_space = parent.white_space;
    d.word_break = parent.word_break;
    d.cursor = parent.cursor;
    d.pointer_events = parent.pointer_events;
    d.focus = parent.focus;
}

// What a change of computed values asks for.
enum Change : int { kNoChange = 0, kPaint = 1, kLayout = 2, kOrder = 4 };

// Clears the values that only painting, hit tests and input read (layout never does).
void ClearPaintOnly(ComputedValuesData& d) {
    // Sets every paint-only field to a fixed value, so two cleared copies differ only in what
    // layout reads.
    d.border_top_color = d.border_right_color = d.border_bottom_color = d.border_left_color = Colourb();
    d.border_top_left_radius = d.border_top_right_radius = d.border_bottom_right_radius = d.border_bottom_left_radius =
        0;
    d.z_index = ZIndex();
    d.visibility = Visibility::Visible;
    d.background_color = d.color = d.image_color = Colourb();
    d.opacity = 1;
    d.text_decoration = TextDecoration::None;
    d.cursor.clear();
    d.drag = Drag::None;
    d.tab_index = TabIndex::None;
    d.focus = Focus::Auto;
    d.pointer_events = PointerEvents::Auto;
    d.has_decorator = false;
}

// Every change is at least a paint change. Display, position and float set both order and layout,
// because they are not cleared for the layout comparison. For example, a colour change alone gives
// kPaint (1), while a display change gives 1 | 2 | 4 = 7.
int Classify(const ComputedValuesData& before, const ComputedValuesData& after) {
    int change = kPaint;
    if (!(before.z_index == after.z_index) || before.visibility != after.visibility ||
        before.display != after.display || before.position != after.position || before.float_ != after.float_)
        change |= kOrder;
    // Copies are needed because the inputs are const and the clearing must not touch the stored
    // values.
    ComputedValuesData a = before, b = after;
    ClearPaintOnly(a);
    ClearPaintOnly(b);
    if (!(a == b)) change |= kLayout;
    return change;
}

// Recomputes the element's values from its local properties and its parent's values; says what
// the change asks for.
int Compute(Element* element) {
    auto& e = ElementAccess::Of(element);
    // The flag is cleared before computing, so anything that dirties the element during the
    // computation stays flagged.
    e.properties_dirty = false;
    ComputedValuesData d;
    Element* parent = element->GetParentNode();
    ElementDocument* document = element->GetOwnerDocument();
    const bool is_document = document == element;
    // A regular element inherits from its parent. A document element inherits only when its parent
    // itself belongs to a document; otherwise it starts from defaults.
    if (parent && !is_document)
        InheritFrom(d, ElementAccess::Of(parent).computed.d);
    else if (parent && is_document && parent->GetOwnerDocument())
        InheritFrom(d, ElementAccess::Of(parent).computed.d);

    LengthContext c;
    if (Context* context = element->GetContext()) {
        c.dp_ratio = context->GetDensityIndependentPixelRatio();
        c.viewport = Vector2f(float(context->GetDimensions().x), float(context->GetDimensions().y));
    }
    // For descendants this is the document's computed font size, which UpdateRecursive and
    // UpdateChain compute before any descendant. The document itself starts from 12 here.
    c.root_font_size = document && !is_document ? ElementAccess::Of(document).computed.d.font_size : 12.0f;

    // Local properties: inline ones beat sheet rules.
    PropertyDictionary local = e.sheet_properties;
    // local is a copy, so importing inline properties leaves the stored sheet_properties untouched
    // for later comparisons.
    local.Import(e.inline_properties);

    // Font size first: em values of every other property depend on it. Within font-size, em and %
    // refer to the parent's size.
    const float parent_font_size = d.font_size;
    // With a parent font size of 16, 1.5em gives 24 and 50% gives 8. For the document, rem inside
    // its own font-size also refers to the inherited size.
    if (const Property* fs = local.GetProperty(PropertyId::FontSize)) {
        c.font_size = parent_font_size;
        d.font_size = ToPixels(*fs, c, parent_font_size);
        if (is_document) c.root_font_size = parent_font_size;
    }
    // From here on, em refers to the element's own font size.
    c.font_size = d.font_size;
    // An inherited number line-height scales with the element's own font size.
    if (d.line_height.inherit_type == LineHeight::Number)
        d.line_height.value = ClampLength(d.font_size * d.line_height.inherit_value);
    // Applied before the loop, so vertical-align percentages see the final line height.
    if (const Property* lh = local.GetProperty(PropertyId::LineHeight)) Apply(d, PropertyId::LineHeight, *lh, c);

    for (const auto& [id, property] : local.GetProperties()) {
        // Both were applied above; applying them again would recompute them with the wrong
        // context.
        if (id == PropertyId::FontSize || id == PropertyId::LineHeight) continue;
        Apply(d, id, property, c);
    }
    // The document element is always positioned absolutely, as a block root.
    if (is_document) {
        d.position = Position::Absolute;
        // Only inline is turned into block; other display values are kept.
        if (d.display == Display::Inline) d.display = Display::Block;
    }

    // When nothing differs, the stored values stay as they are and Note does nothing.
    if (d == e.computed.d) return kNoChange;
    // Classify needs the old values, so they are replaced only afterwards.
    const int change = Classify(e.computed.d, d);
    e.computed.d = std::move(d);
    return change;
}

// Asks for what the change needs: layout of the element, the painting order, new geometry.
void Note(Element* element, int change) {
    if (change == kNoChange) return;
    // Every change, even a paint-only one, marks the element for repaint.
    ElementAccess::MarkPaintDirty(element);
    if (change & kLayout) element->DirtyLayout();
    // Painting order is rebuilt only for elements that have an owner document.
    if ((change & kOrder) && element->GetOwnerDocument()) Painter::OnTreeChange(element->GetOwnerDocument());
}

// Returns the changes found in the subtree (Change bits).
int UpdateRecursive(Element* element, bool parent_changed, double time) {
    auto& e = ElementAccess::Of(element);
    // A changed definition sets properties_dirty here, so it is computed in this same pass.
    UpdateDefinition(element);
    // The result is used only after the children are visited, to flag the ancestors again.
    const bool animating = Detail::UpdateAnimations(element, time);
    int change = kNoChange;
    // A changed parent forces a recompute, because inherited fields may differ even when the
    // element's own properties did not change.
    if (e.properties_dirty || parent_changed) {
        change = Compute(element);
        Note(element, change);
    }
    const bool changed = change != kNoChange;
    int any = change;
    // Children are visited only when some of them are dirty or inherit a change. The flag is
    // cleared first, so that what is dirtied while they are visited stays flagged for next time.
    if (changed || e.style_descendant_dirty) {
        e.style_descendant_dirty = false;
        // Each child gets this element's changed flag, so a change recomputes all children. They
        // descend further only when they changed themselves or have dirty descendants.
        for (int i = 0; i < element->GetNumChildren(true); ++i)
            any |= UpdateRecursive(ElementAccess::Child(element, i), changed, time);
    }
    // A running transition is advanced again next update.
    if (animating) ElementAccess::DirtyStyleAncestors(element);
    // The bits of the whole subtree are ORed together, so UpdateDocument sees a layout change
    // anywhere below.
    return any;
}

// True while UpdateDocument walks the tree. During the walk, flags on the document no longer show
// pending work, so UpdateElement must not rely on them.
bool cascade_running = false;

// On-demand computation of one element, ancestors first.
void UpdateChain(Element* element) {
    // The recursion reaches the document first and computes down, so each parent's values are
    // current before its child inherits them. Elements outside any document are skipped.
    if (!element || !element->GetOwnerDocument()) return;
    if (element != element->GetOwnerDocument()) UpdateChain(element->GetParentNode());
    UpdateDefinition(element);
    auto& e = ElementAccess::Of(element);
    // A clean element keeps its stored values, even when its ancestors were just recomputed.
    if (!e.properties_dirty) return;
    if (const int change = Compute(element)) {
        // The cascade has to hand the change down to the children still.
        Note(element, change);
        // Flags the children and every ancestor, so the next walk reaches these children and
        // recomputes them with the new inherited values.
        for (auto& child : e.children) ElementAccess::Of(child.get()).properties_dirty = true;
        e.style_descendant_dirty = true;
        ElementAccess::DirtyStyleAncestors(element);
    }
}

}  // namespace

// The previous flag is saved and restored, so a nested call leaves it set for the outer walk.
// Returns true only when some element's change carried the layout bit.
bool StyleCascade::UpdateDocument(ElementDocument* document, double time) {
    // Flags are cleared on the way down: until the walk is done, they do not tell what is clean.
    const bool outer = cascade_running;
    cascade_running = true;
    const int changes = UpdateRecursive(document, false, time);
    cascade_running = outer;
    return (changes & kLayout) != 0;
}

bool StyleCascade::NeedsUpdate(const ElementDocument* document) {
    const auto& e = ElementAccess::Of(document);
    // The document's own flags are enough because dirty elements flag their ancestors.
    return e.definition_dirty || e.properties_dirty || e.style_descendant_dirty;
}

void StyleCascade::UpdateElement(Element* element) {
    // A dirty element flags every ancestor up to its document: a clean document has nothing to do.
    const ElementDocument* document = element->GetOwnerDocument();
    // Outside a walk a clean document means nothing to do. During a walk the flags may already be
    // cleared while work remains, so the chain is always updated then.
    if (!document || (!cascade_running && !NeedsUpdate(document))) return;
    UpdateChain(element);
}

// Looks up the specified value without computing it: inline properties first, then matched sheet
// rules. For a property that is not inherited, the spec default is returned. An inherited property
// that is not set moves on to the parent, so a span with no colour returns its parent div's sheet
// colour. An id unknown to the specification gives nullptr.
const Property* StyleCascade::GetProperty(Element* element, PropertyId id) {
    for (Element* e = element; e; e = e->GetParentNode()) {
        auto& a = ElementAccess::Of(e);
        if (const Property* p = a.inline_properties.GetProperty(id)) return p;
        // Only elements in a document match rules; UpdateDefinition returns at once when the
        // definition is not dirty.
        if (e->GetOwnerDocument()) UpdateDefinition(e);
        if (const Property* p = a.sheet_properties.GetProperty(id)) return p;
        const PropertyDefinition* definition = StyleSheetSpecification::GetProperty(id);
        if (!definition) return nullptr;
        if (!definition->IsInherited()) return definition->GetDefaultValue();
    }
    const PropertyDefinition* definition = StyleSheetSpecification::GetProperty(id);
    // Reached when no element up to the root sets an inherited property.
    return definition ? definition->GetDefaultValue() : nullptr;
}

// Uses the element's current computed font size as stored, without recomputing it, so em resolves
// against whatever the last cascade produced. The context is set up the same way Compute sets it.
float StyleCascade::ResolveLength(Element* element, const Property& property, float base) {
    LengthContext c;
    const auto& d = element->GetComputedValues().d;
    c.font_size = d.font_size;
    if (ElementDocument* document = element->GetOwnerDocument())
        c.root_font_size = ElementAccess::Of(document).computed.d.font_size;
    if (Context* context = element->GetContext()) {
        c.dp_ratio = context->GetDensityIndependentPixelRatio();
        c.viewport = Vector2f(float(context->GetDimensions().x), float(context->GetDimensions().y));
    }
    return ToPixels(property, c, base);
}

}  // namespace Rml
