// Inline formatting: text split at break opportunities, white-space handling, line boxes with
// baseline alignment, text-align, inline elements and inline-blocks, floats narrowing lines.

#include <cmath>
#include <cwctype>

#include "ElementAccess.h"
#include "FontDatabase.h"
#include "FrameState.h"
#include "LayoutBox.h"
#include "RmlUi/Core/ElementText.h"
#include "TextLayout.h"
#include "TextShaping.h"
#include "Utf8.h"

namespace Rml::Layout {

using namespace Style;

namespace {

// One unit of line breaking.
struct Piece {
    // Float and Absolute are out-of-flow boxes met in the inline content: placed by the line they
    // are met on, taking no room in it.
    enum class Kind { Word, Space, Break, Atomic, Open, Close, Float, Absolute } kind;
    // For Word, Space and Break pieces made from text this is the ElementText; a Break made from a
    // br element points at that element, which is why later code checks the tag before treating it
    // as text.
    Element* element;          // the text element, the inline-block, the inline element, the box
    std::u32string_view text;  // into the text's TextUnits
    // Text pieces carry their shaped width. Atomic pieces get their margin-box width in the sizing
    // pass. Open and Close pieces get the left or right margin+border+padding of their element.
    float width = 0;
    // Filled only for text pieces; the other kinds leave it empty.
    FontSet fonts;
};

// A piece placed on a line. x is its offset from the line start before the alignment shift and
// justification spacing are added.
struct LineItem {
    const Piece* piece;
    float x;
};

// Only Capitalize looks at neighbours. It upper-cases the first character and every character
// after a space, tab or newline, so "ab cd" becomes "Ab Cd".
std::u32string Transform(const std::u32string& text, TextTransform transform) {
    if (transform == TextTransform::None) return text;
    std::u32string out = text;
    bool start = true;
    for (char32_t& c : out) {
        const auto wc = wint_t(c);
        if (transform == TextTransform::Uppercase)
            c = char32_t(std::towupper(wc));
        else if (transform == TextTransform::Lowercase)
            c = char32_t(std::towlower(wc));
        else if (transform == TextTransform::Capitalize && start)
            c = char32_t(std::towupper(wc));
        // Tested on the already transformed character; case mapping leaves these three whitespace
        // characters unchanged, so the word-start flag is unaffected.
        start = c == U' ' || c == U'\t' || c == U'\n';
    }
    return out;
}

// Pieces of a whole run are gathered here in document order. last_was_space carries the collapsing
// state from one text element to the next, so "a " followed by " b" yields a single Space.
class PieceBuilder {
public:
    Vector<Piece> pieces;
    bool last_was_space = true;  // collapsible space at the start of a run is dropped

    // Collapsing depends on whether the previous text ended in a space, so the cache key includes
    // that entry state as well as the style, font and source text. The pieces keep views into the
    // cached unit strings, so the cache must not be rebuilt while these pieces are in use.
    void AddText(ElementText* text) {
        const auto& d = text->GetComputedValues().d;
        TextUnits& c = ElementAccess::TextLayoutOf(text).units;
        if (!c.valid || c.after_space != last_was_space || c.white_space != d.white_space ||
            c.transform != d.text_transform || c.font_style != d.font_style || c.font_weight != d.font_weight ||
            c.font_size != int(d.font_size) || c.font_generation != font_generation || c.font_family != d.font_family ||
            c.source != text->GetText())
            MakeUnits(text, d, c);
        for (const TextUnits::Unit& u : c.units)
            pieces.push_back({Piece::Kind(u.kind), text, u.text, u.width, c.fonts});
        // Taken from the cache, so the state flows on correctly even when the units were reused
        // rather than rebuilt.
        last_was_space = c.ends_after_space;
    }

private:
    // The cache key fields are stored first. The decoded, transformed text is then split into
    // Word, Space and Break units with shaped widths.
    void MakeUnits(ElementText* text, const Style::ComputedValuesData& d, TextUnits& c) {
        c.valid = true;
        c.source = text->GetText();
        c.after_space = last_was_space;
        c.white_space = d.white_space;
        c.transform = d.text_transform;
        c.font_family = d.font_family;
        c.font_style = d.font_style;
        c.font_weight = d.font_weight;
        c.font_size = int(d.font_size);
        c.font_generation = font_generation;
        c.units.clear();
        bool after_space = last_was_space;
        const WhiteSpace ws = d.white_space;
        // white-space mapping: Normal collapses and wraps, Nowrap collapses without wrapping, Pre
        // keeps newlines without collapsing or wrapping, Prewrap keeps newlines and wraps, and
        // Preline collapses, keeps newlines and wraps.
        const bool collapse = ws == WhiteSpace::Normal || ws == WhiteSpace::Nowrap || ws == WhiteSpace::Preline;
        const bool keep_newlines = ws == WhiteSpace::Pre || ws == WhiteSpace::Prewrap || ws == WhiteSpace::Preline;
        const bool wrap = ws != WhiteSpace::Nowrap && ws != WhiteSpace::Pre;
        const FontSet fonts = ResolveFontSet(d);
        c.fonts = fonts;
        auto& units = c.units;
        auto add = [&](Piece::Kind kind, std::u32string unit_text, float width) {
            units.push_back({uint8_t(kind), std::move(unit_text), width});
        };
        // The transform is applied before splitting, so shaping measures the characters that will
        // actually be drawn.
        const std::u32string content = Transform(Utf8::Decode(text->GetText()), d.text_transform);
        std::u32string word;
        auto flush_word = [&]() {
            if (word.empty()) return;
            add(Piece::Kind::Word, word, ShapeText(fonts, word, nullptr));
            word.clear();
        };
        for (char32_t ch : content) {
            const bool newline = ch == U'\n';
            // A newline counts as ordinary white space only where newlines are not kept.
            const bool space = ch == U' ' || ch == U'\t' || ch == U'\r' || ch == U'\f' || (newline && !keep_newlines);
            if (newline && keep_newlines) {
                flush_word();
                // A kept newline becomes a zero-width Break. after_space is set so that, in
                // collapsing modes, spaces at the start of the next line are dropped.
                add(Piece::Kind::Break, U"", 0);
                after_space = true;
                continue;
            }
            if (space) {
                if (collapse) {
                    // With Normal, "a  b" gives Word "a", one Space and Word "b"; the second space
                    // is skipped here.
                    if (after_space) continue;
                    flush_word();
                    add(Piece::Kind::Space, U" ", ShapeText(fonts, U" ", nullptr));
                    after_space = true;
                } else if (wrap) {
                    // Prewrap: each space is its own breakable Space piece and is never merged
                    // with its neighbours.
                    flush_word();
                    add(Piece::Kind::Space, std::u32string(1, U' '), ShapeText(fonts, U" ", nullptr));
                } else {
                    // Pre: spaces become part of the word, so the text splits only at kept
                    // newlines.
                    word += U' ';
                }
                continue;
            }
            word += ch;
            after_space = false;
        }
        flush_word();
        // Example with Nowrap: "a b" first yields Word, Space, Word, which are then merged into
        // one Word "a b" and reshaped as a whole.
        if (!wrap) {
            // No break opportunities: glue every unit of this text into one unbreakable word.
            size_t first = units.size();
            while (first > 0 && units[first - 1].kind != uint8_t(Piece::Kind::Break)) --first;
            // When the text ends with a Break, or produced no units, there is nothing to merge.
            if (first < units.size()) {
                std::u32string merged;
                for (size_t i = first; i < units.size(); ++i) merged += units[i].text;
                units.resize(first);
                const float width = ShapeText(fonts, merged, nullptr);
                add(Piece::Kind::Word, std::move(merged), width);
            }
        }
        // Stored so the next text element starts with the right collapsing state, even when it
        // reuses this cache.
        c.ends_after_space = after_space;
    }
};

// The order of checks matters. display:none comes first, then out-of-flow positioning, then
// floats, then br. Inline-level boxes that are not plain inline, replaced elements and block-level
// boxes become Atomic. Plain inline elements become an Open piece, their children, then a Close
// piece.
void Collect(PieceBuilder& builder, Element* element) {
    if (element->GetTagName() == "#text") {
        builder.AddText(static_cast<ElementText*>(element));
        return;
    }
    const auto& d = element->GetComputedValues().d;
    if (d.display == Display::None) {
        // Produces no piece, so the element takes no room and is never placed.
        MarkOutOfLayout(element);
        return;
    }
    if (IsPositionedOut(element)) {
        builder.pieces.push_back({Piece::Kind::Absolute, element, U"", 0, {}});
        // Marked as laid out here; its position is set later from the static position found on its
        // line.
        Detail::SetInLayout(ElementAccess::Of(element).in_layout, true);
        return;
    }
    if (d.float_ != Float::None) {
        builder.pieces.push_back({Piece::Kind::Float, element, U"", 0, {}});
        return;
    }
    if (element->GetTagName() == "br") {
        builder.pieces.push_back({Piece::Kind::Break, element, U"", 0, {}});
        // Spaces right after a br collapse away, as they would at the start of a line.
        builder.last_was_space = true;
        return;
    }
    Vector2f intrinsic;
    float ratio = 0;
    if (d.display != Display::Inline || element->GetIntrinsicDimensions(intrinsic, ratio) || IsBlockLevel(element)) {
        builder.pieces.push_back({Piece::Kind::Atomic, element, U"", 0, {}});
        // A space that follows an inline-block is kept, because it separates two pieces of
        // content.
        builder.last_was_space = false;
        return;
    }
    builder.pieces.push_back({Piece::Kind::Open, element, U"", 0, {}});
    for (int i = 0; i < element->GetNumChildren(); ++i) Collect(builder, element->GetChild(i));
    builder.pieces.push_back({Piece::Kind::Close, element, U"", 0, {}});
}

// Vertical extent of a text item around its baseline, with half-leading (the part above the text
// taken in whole pixels, the rest below, as browsers share it out).
void TextExtent(const Piece& piece, float& above, float& below) {
    // Example: line_height 20, ascent 12, descent 4 gives half-leading floor(4/2)=2, so above is
    // 14 and below 6. With line_height 21, above stays 14 and below becomes 7.
    const auto& d = piece.element->GetComputedValues().d;
    const float line_height = d.line_height.value;
    const LineExtent font = FontLineExtent(piece.fonts, d.font_size);
    above = font.ascent + std::floor((line_height - (font.ascent + font.descent)) / 2);
    below = line_height - above;
}

// The bounds start inverted so the first min/max replaces them. left > right therefore means the
// element never appeared on any line. An ascent of -1 marks the font metrics as not yet read.
struct InlineBoxState {
    float left = unbounded, right = -unbounded, top = unbounded, bottom = -unbounded;
    float ascent = -1, descent = 0;  // of the element's own font
};

// The nearest positioned element around an absolutely positioned box inside the run, or null when
// its containing block lies outside the run.
Element* InlineContainingBlock(Element* box, Element* container) {
    // The walk stops before the container, so a positioned container itself is never returned
    // here.
    for (Element* a = box->GetParentNode(); a && a != container; a = a->GetParentNode())
        if (a->GetComputedValues().position() != Position::Static) return a;
    return nullptr;
}

}  // namespace

// Lays out the run's pieces into lines starting at start.y, places floats and absolute boxes met
// along the way, and returns the y below the last line. extent grows to the widest line plus the
// float room beside it.
float LayoutInlineRun(Element* container, const Vector<Element*>& items, float cw, Vector2f start, const Frame& frame,
                      float& extent) {
    PieceBuilder builder;
    for (Element* item : items) Collect(builder, item);
    Vector<Piece>& pieces = builder.pieces;

    // Size the atomic inline boxes first: their widths take part in line breaking.
    for (Piece& piece : pieces) {
        // Open and Close pieces take up the left or right edges of their element on the line that
        // holds them.
        if (piece.kind == Piece::Kind::Open || piece.kind == Piece::Kind::Close) {
            BoxSizes s = ResolveBox(piece.element, cw, indefinite);
            piece.width = piece.kind == Piece::Kind::Open ? s.margin.left + s.border.left + s.padding.left
                                                          : s.margin.right + s.border.right + s.padding.right;
            continue;
        }
        if (piece.kind != Piece::Kind::Atomic) continue;
        Element* e = piece.element;
        BoxSizes s = ResolveBox(e, cw, indefinite);
        // Auto margins count as 0 for atomic inline boxes. Index 0 is top, 1 right, 2 bottom and 3
        // left.
        for (int i = 0; i < 4; ++i)
            if (s.margin_auto[i])
                (i == 0 ? s.margin.top : i == 1 ? s.margin.right : i == 2 ? s.margin.bottom : s.margin.left) = 0;
        const float hx = s.margin.left + s.margin.right + s.HorizontalEdges();
        Vector2f intrinsic;
        float ratio = 0;
        const bool replaced = e->GetIntrinsicDimensions(intrinsic, ratio);
        float width = s.width, height = s.height;
        if (replaced) {
            // Example: intrinsic 100x50 with height 25 and width auto gives width 50. When both
            // are auto the intrinsic size is used.
            if (width < 0 && height >= 0 && intrinsic.y > 0) width = intrinsic.x * height / intrinsic.y;
            if (height < 0 && width >= 0 && intrinsic.x > 0) height = intrinsic.y * width / intrinsic.x;
            if (width < 0) width = intrinsic.x;
            if (height < 0) height = intrinsic.y;
            SetBox(e, s, width, height);
            // With a baseline of 0, line metrics put the bottom margin edge of a replaced box on
            // the baseline.
            ElementAccess::Of(e).baseline = 0;
        } else {
            // A block-level box fills the available width; any other atomic box shrinks to its
            // max-content width.
            if (width < 0)
                width =
                    IsBlockLevel(e) ? s.ClampWidth(cw - hx) : s.ClampWidth(MaxContentWidth(e, std::max(0.0f, cw - hx)));
            // The width is set before LayoutRoot so the children are laid out against it. An auto
            // height is set to 0 for now, replaced by the clamped content height, and then set
            // again.
            SetBox(e, s, width, height >= 0 ? height : 0);
            float child_extent = 0;
            const float content_h = LayoutRoot(e, width, height, frame.absolutes, child_extent);
            if (height < 0) height = s.ClampHeight(content_h);
            SetBox(e, s, width, height);
        }
        // The margin-box width is what line breaking measures.
        piece.width = width + hx;
    }

    // Strut: the container's own font and line height open every line.
    const auto& cd = container->GetComputedValues().d;
    // The strut uses the container as its element, so TextExtent reads the container's own line
    // height and font size.
    Piece strut{Piece::Kind::Word, container, U"", 0, ResolveFontSet(cd)};
    float strut_above, strut_below;
    TextExtent(strut, strut_above, strut_below);
    const float strut_height = strut_above + strut_below;

    UnorderedMap<Element*, InlineBoxState> inline_boxes;
    // CSS 2.1 10.6.1: an inline box is as tall as its own font's content area, whatever it holds.
    auto extend_inline = [&](Element* e, float left, float right, float baseline) {
        // operator[] creates a default state the first time an element is met.
        InlineBoxState& st = inline_boxes[e];
        if (st.ascent < 0) {
            const auto& d = e->GetComputedValues().d;
            const LineExtent font = FontLineExtent(ResolveFontSet(d), d.font_size);
            st.ascent = font.ascent;
            st.descent = font.descent;
        }
        st.left = std::min(st.left, left);
        st.right = std::max(st.right, right);
        st.top = std::min(st.top, baseline - st.ascent);
        st.bottom = std::max(st.bottom, baseline + st.descent);
    };
    // Absolute boxes whose containing block is a positioned inline element of this run, with their
    // static positions in the container's content box.
    Vector<std::pair<Element*, PendingAbsolute>> inline_absolutes;
    // The texts of this run, once each; their previous lines are kept so that only text whose
    // lines changed has its geometry made again.
    static uint64_t last_run = 0;
    // The static counter gives each call its own id, which marks the texts already reset during
    // this call.
    const uint64_t run = ++last_run;
    Vector<ElementText*> texts;
    for (const Piece& piece : pieces) {
        if (piece.kind == Piece::Kind::Word || piece.kind == Piece::Kind::Space || piece.kind == Piece::Kind::Break) {
            if (piece.element->GetTagName() != "#text") continue;
            auto* text = static_cast<ElementText*>(piece.element);
            TextLayout& layout = ElementAccess::TextLayoutOf(text);
            // The first time a text is seen in this run, its previous fragments are saved for
            // comparison and its fragment list is emptied for rebuilding.
            if (layout.run != run) {
                layout.run = run;
                std::swap(layout.previous, layout.fragments);
                layout.fragments.clear();
                texts.push_back(text);
            }
        }
    }
    // Text elements without drawable pieces (collapsed to nothing) still get an empty layout.
    for (Element* item : items)
        if (item->GetTagName() == "#text") {
            auto* text = static_cast<ElementText*>(item);
            TextLayout& layout = ElementAccess::TextLayoutOf(text);
            if (layout.run != run) {
                // Repaint is requested only if something was drawn before.
                if (!layout.fragments.empty()) ElementAccess::MarkPaintDirty(text);
                layout.fragments.clear();
            }
        }

    float y = start.y;
    size_t index = 0;
    // SetOffset takes offsets that include the container's content position, so every local
    // position below is shifted by this value.
    const Vector2f content_offset = container->GetBox().GetPosition(Box::CONTENT);
    Vector<std::pair<ElementText*, TextFragment>> placed_text;

    while (index < pieces.size()) {
        float line_left = 0, available = 0;
        // Each line starts from the full content width in frame coordinates and asks the floats
        // for room over one strut height at this y. It is called again after a float is placed
        // beside the line.
        auto find_room = [&]() {
            float left = frame.origin.x + start.x, right = frame.origin.x + start.x + cw;
            frame.floats->Available(frame.origin.y + y, strut_height, left, right);
            line_left = left - frame.origin.x;
            available = right - left;
        };
        find_room();
        Vector<Element*> deferred_floats;  // placed below this line

        // Greedy line filling.
        Vector<LineItem> line;
        float x = 0;
        bool forced_break = false;
        size_t i = index;
        // Drop collapsible spaces at the start of a line.
        while (i < pieces.size() && pieces[i].kind == Piece::Kind::Space &&
               pieces[i].element->GetComputedValues().white_space() != WhiteSpace::Prewrap)
            ++i;
        for (; i < pieces.size(); ++i) {
            const Piece& piece = pieces[i];
            if (piece.kind == Piece::Kind::Float) {
                // CSS 2.1 9.5.1: a float goes beside the current line when it fits next to what the
                // line holds already; the line then has the room left beside it.
                if (deferred_floats.empty() && x + FloatOuterWidth(piece.element, cw) <= available + 0.01f) {
                    PlaceFloat(container, piece.element, cw, indefinite, y, frame, extent);
                    find_room();
                } else {
                    deferred_floats.push_back(piece.element);
                }
                continue;
            }
            // The Break goes on the line, so it ends the line, and index moves past it.
            if (piece.kind == Piece::Kind::Break) {
                forced_break = true;
                line.push_back({&piece, x});
                ++i;
                break;
            }
            // Spaces, Open and Close never start a new line. Only a Word or Atomic piece that
            // overflows does.
            if ((piece.kind == Piece::Kind::Word || piece.kind == Piece::Kind::Atomic) &&
                x + piece.width > available + 0.01f) {
                // Only break where a word started after something already on the line.
                bool has_content = false;
                for (const LineItem& li : line)
                    if (li.piece->kind == Piece::Kind::Word || li.piece->kind == Piece::Kind::Atomic)
                        has_content = true;
                // An overlong piece on an otherwise empty line is kept anyway, so each line makes
                // progress. For example, a 150-wide word on a 100-wide line stays on that line.
                if (has_content) break;
            }
            line.push_back({&piece, x});
            x += piece.width;
        }
        // When the loop broke on overflow, piece i was not consumed and starts the next line.
        index = i;
        // Trailing collapsible spaces do not count.
        while (!line.empty() && line.back().piece->kind == Piece::Kind::Space &&
               line.back().piece->element->GetComputedValues().white_space() != WhiteSpace::Prewrap) {
            // x goes back to where the dropped space began, so line_width excludes it.
            x = line.back().x;
            line.pop_back();
        }
        const float line_width = x;
        bool holds_content = forced_break;
        // Open and Close also count as content; a line holding only absolute boxes (or nothing)
        // takes no height unless a break ended it.
        for (const LineItem& li : line) holds_content |= li.piece->kind != Piece::Kind::Absolute;

        // Vertical metrics around a common baseline.
        float above = strut_above, below = strut_below;
        for (const LineItem& li : line) {
            const Piece& p = *li.piece;
            if (p.kind == Piece::Kind::Word || p.kind == Piece::Kind::Space) {
                float a, b;
                TextExtent(p, a, b);
                above = std::max(above, a);
                below = std::max(below, b);
            } else if (p.kind == Piece::Kind::Atomic) {
                const Box& box = p.element->GetBox();
                const float margin_h = box.GetSize(Box::MARGIN).y;
                // With a positive baseline, the baseline is that far below the content top,
                // measured from the top margin edge. Otherwise the bottom margin edge sits on the
                // line's baseline.
                const float base = p.element->GetBaseline() > 0
                                       ? box.GetEdge(Box::MARGIN, Box::TOP) + box.GetPosition(Box::CONTENT).y +
                                             p.element->GetBaseline()
                                       : margin_h;
                above = std::max(above, base);
                below = std::max(below, margin_h - base);
            }
        }
        // baseline is in the container's content coordinates, like y.
        const float baseline = y + above;

        float shift = 0;
        const TextAlign align = cd.text_align;
        if (align == TextAlign::Right)
            shift = available - line_width;
        else if (align == TextAlign::Center)
            shift = (available - line_width) / 2;
        // The clamp keeps an overflowing line flush with its left edge instead of pushing it out
        // to the left.
        shift = std::max(0.0f, shift);
        // Justified lines spread their spaces, except the last line and lines ended by a break.
        float extra_per_space = 0;
        // Example: available 200, line_width 170 and 3 spaces give 10 extra after each space.
        // index < pieces.size() excludes the last line.
        if (align == TextAlign::Justify && index < pieces.size() && !forced_break) {
            int spaces = 0;
            for (const LineItem& li : line)
                if (li.piece->kind == Piece::Kind::Space) ++spaces;
            if (spaces > 0 && available > line_width) extra_per_space = (available - line_width) / float(spaces);
        }

        int spaces_seen = 0;
        for (const LineItem& li : line) {
            const Piece& p = *li.piece;
            // item_x is computed before this piece's space is counted, so after the k-th space
            // every piece moves right by k times the extra.
            const float item_x = line_left + shift + li.x + extra_per_space * float(spaces_seen);
            if (p.kind == Piece::Kind::Space) ++spaces_seen;
            if (p.kind == Piece::Kind::Word || p.kind == Piece::Kind::Space) {
                auto* text = static_cast<ElementText*>(p.element);
                // Consecutive pieces of one text element on one line form one fragment.
                if (!placed_text.empty() && placed_text.back().first == text &&
                    placed_text.back().second.position.y == baseline && extra_per_space == 0) {
                    placed_text.back().second.text += p.text;
                    placed_text.back().second.width = item_x + p.width - placed_text.back().second.position.x;
                } else {
                    placed_text.push_back(
                        {text, TextFragment{std::u32string(p.text), Vector2f(item_x, baseline), p.width}});
                }
                // Every inline ancestor up to the container grows to cover the piece.
                for (Element* e = text->GetParentNode(); e && e != container; e = e->GetParentNode())
                    extend_inline(e, item_x, item_x + p.width, baseline);
            } else if (p.kind == Piece::Kind::Atomic) {
                Element* e = p.element;
                const Box& box = e->GetBox();
                const float margin_h = box.GetSize(Box::MARGIN).y;
                // Same baseline rule as in the metrics pass, so the box's baseline lands on the
                // line's baseline.
                const float base = e->GetBaseline() > 0 ? box.GetEdge(Box::MARGIN, Box::TOP) +
                                                              box.GetPosition(Box::CONTENT).y + e->GetBaseline()
                                                        : margin_h;
                SetOffset(e, container,
                          content_offset + Vector2f(item_x + box.GetEdge(Box::MARGIN, Box::LEFT),
                                                    baseline - base + box.GetEdge(Box::MARGIN, Box::TOP)));
                // The relative offset is applied after the normal position is known.
                ResolveRelative(e, cw, indefinite);
                for (Element* a = e->GetParentNode(); a && a != container; a = a->GetParentNode())
                    extend_inline(a, item_x, item_x + p.width, baseline);
            } else if (p.kind == Piece::Kind::Open || p.kind == Piece::Kind::Close) {
                // An Open piece marks its element's left margin edge and a Close piece its right
                // one. The zero-width extent still gives an empty inline element a box.
                const float edge_x = p.kind == Piece::Kind::Open ? item_x : item_x + p.width;
                extend_inline(p.element, edge_x, edge_x, baseline);
            } else if (p.kind == Piece::Kind::Absolute) {
                // The static position: where the box would have stood, on this line for an inline
                // box, below it for a block met after the line's content.
                const bool after_content = &li != &line.front();
                const Vector2f position = IsBlockLevel(p.element)
                                              ? Vector2f(start.x, after_content ? y + above + below : y)
                                              : Vector2f(item_x, y);
                // If the containing block is an inline element of this run, placement waits until
                // that element's box is set below.
                if (Element* cb = InlineContainingBlock(p.element, container))
                    inline_absolutes.push_back({cb, {p.element, container, position}});
                else
                    frame.absolutes->push_back({p.element, container, position + start});
            }
        }
        // For shrink-to-fit: the line and the floats beside it.
        extent = std::max(extent, line_width + (cw - available));
        if (holds_content) {
            // The container's baseline ends up as that of the last line that held content.
            ElementAccess::Of(container).baseline = baseline;
            y += above + below;
        }
        // Deferred floats are placed at the new y, below the line just finished.
        for (Element* f : deferred_floats) PlaceFloat(container, f, cw, indefinite, y, frame, extent);
        // The loop stops once every piece is consumed and the last line added nothing.
        if (!holds_content && index >= pieces.size()) break;
        if (line.empty() && !forced_break && index >= pieces.size()) break;
    }

    // Text elements: box = union of their fragments; fragments relative to that box. The fragments
    // of one text are next to each other.
    for (size_t first = 0, last; first < placed_text.size(); first = last) {
        ElementText* text = placed_text[first].first;
        InlineBoxState st;
        const auto& d = text->GetComputedValues().d;
        // A text box reaches font_size above the baseline and a quarter of it below. With font
        // size 16, each fragment spans from baseline-16 to baseline+4.
        const float a = d.font_size, b = d.font_size * 0.25f;
        for (last = first; last < placed_text.size() && placed_text[last].first == text; ++last) {
            const TextFragment& fragment = placed_text[last].second;
            st.left = std::min(st.left, fragment.position.x);
            st.right = std::max(st.right, fragment.position.x + fragment.width);
            st.top = std::min(st.top, fragment.position.y - a);
            st.bottom = std::max(st.bottom, fragment.position.y + b);
        }
        Box box;
        box.SetContent(Vector2f(st.right - st.left, st.bottom - st.top));
        auto& t = ElementAccess::Of(text);
        t.box = box;
        Detail::SetInLayout(t.in_layout, true);
        // The text element sits at the top-left of the union of its fragments, and its fragments
        // are stored relative to that point.
        SetOffset(text, container, content_offset + Vector2f(st.left, st.top));
        t.relative_offset = {};
        for (size_t i = first; i < last; ++i) {
            TextFragment& fragment = placed_text[i].second;
            fragment.position -= Vector2f(st.left, st.top);
            ElementAccess::TextLayoutOf(text).fragments.push_back(std::move(fragment));
        }
    }
    // A text whose pieces were all dropped (for example trailing spaces) gets an empty box at the
    // content origin.
    for (ElementText* text : texts) {
        TextLayout& layout = ElementAccess::TextLayoutOf(text);
        if (layout.fragments.empty()) {
            auto& t = ElementAccess::Of(text);
            t.box = Box();
            Detail::SetInLayout(t.in_layout, true);
            SetOffset(text, container, content_offset);
        }
        // Repaint is requested only when the fragments differ from those of the previous layout.
        if (layout.fragments != layout.previous) ElementAccess::MarkPaintDirty(text);
    }
    // Inline elements: one box around everything they hold.
    for (auto& [element, st] : inline_boxes) {
        BoxSizes s = ResolveBox(element, cw, indefinite);
        // Skips elements never extended on any line, whose bounds are still inverted.
        if (st.left > st.right) continue;
        // Example: st.left 10, st.right 110, margins 5, borders 1 and padding 2 per side give a
        // border box from 15 to 105 and a content width of 84.
        const float left = st.left + s.margin.left, right = st.right - s.margin.right;
        SetBox(element, s, std::max(0.0f, right - left - s.HorizontalEdges()), std::max(0.0f, st.bottom - st.top));
        // The content area spans the font extent, so the box is raised by its top border and
        // padding.
        SetOffset(element, container, content_offset + Vector2f(left, st.top - s.border.top - s.padding.top));
        ResolveRelative(element, cw, indefinite);
    }
    // CSS 2.1 10.1: a positioned inline element is the containing block of the absolute boxes in
    // it (its padding box; one rectangle here, as its box is).
    for (auto& [cb, pending] : inline_absolutes) {
        // A positioned inline element that never reached a line gets a zero-size box at the
        // absolute box's static position.
        if (inline_boxes.find(cb) == inline_boxes.end()) {
            SetBox(cb, ResolveBox(cb, cw, indefinite), 0, 0);
            SetOffset(cb, container, content_offset + pending.static_position);
        }
        // Static positions are kept in the containing block's content box.
        pending.static_position -=
            ElementAccess::Of(cb).layout_offset - content_offset + cb->GetBox().GetPosition(Box::CONTENT);
        pending.static_parent = cb;
        // Placement happens only now, after the containing block's own box has been set.
        PlaceAbsolute(cb, pending);
    }
    // This is the y below the last line that held content, or below floats where those moved y
    // down.
    return y;
}

}  // namespace Rml::Layout
