// Inline formatting: text split at break opportunities, white-space handling, line boxes with
// baseline alignment, text-align, inline elements and inline-blocks, floats narrowing lines.
//
// Sections: pieces (the units of line breaking, made from texts and elements); lines (InlineRun:
// collect, break, fit, place, then the boxes of texts and inline elements); intrinsic widths.

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "ElementAccess.h"
#include "FontDatabase.h"
#include "LayoutBox.h"
#include "RmlUi/Core/ElementText.h"
#include "TextLayout.h"
#include "TextShaping.h"
#include "Utf8.h"

namespace Rml::Layout {

using namespace Style;

namespace {

// ================================================================================================
// Pieces
// ================================================================================================

// One unit of line breaking.
struct Piece {
    // Float and Absolute are out-of-flow boxes met in the inline content: placed by the line they
    // are met on, taking no room in it.
    enum class Kind { Word, Space, Break, Atomic, Open, Close, Float, Absolute } kind;
    Element* element;          // the text element, the inline-block, the inline element, the box
    std::u32string_view text;  // into the text's TextUnits
    float width = 0;
    FontSet fonts;
};

struct LineItem {
    const Piece* piece;
    float x;
};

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
        start = c == U' ' || c == U'\t' || c == U'\n';
    }
    return out;
}

class PieceBuilder {
public:
    Vector<Piece> pieces;
    bool last_was_space = true;  // collapsible space at the start of a run is dropped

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
        last_was_space = c.ends_after_space;
    }

private:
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
        const bool collapse = ws == WhiteSpace::Normal || ws == WhiteSpace::Nowrap || ws == WhiteSpace::Preline;
        const bool keep_newlines = ws == WhiteSpace::Pre || ws == WhiteSpace::Prewrap || ws == WhiteSpace::Preline;
        const bool wrap = ws != WhiteSpace::Nowrap && ws != WhiteSpace::Pre;
        const FontSet fonts = ResolveFontSet(d);
        c.fonts = fonts;
        auto& units = c.units;
        auto add = [&](Piece::Kind kind, std::u32string unit_text, float width) {
            units.push_back({uint8_t(kind), std::move(unit_text), width});
        };
        const std::u32string content = Transform(Utf8::Decode(text->GetText()), d.text_transform);
        std::u32string word;
        auto flush_word = [&]() {
            if (word.empty()) return;
            add(Piece::Kind::Word, word, ShapeText(fonts, word, nullptr));
            word.clear();
        };
        for (char32_t ch : content) {
            const bool newline = ch == U'\n';
            const bool space = ch == U' ' || ch == U'\t' || ch == U'\r' || ch == U'\f' || (newline && !keep_newlines);
            if (newline && keep_newlines) {
                flush_word();
                add(Piece::Kind::Break, U"", 0);
                after_space = true;
                continue;
            }
            if (space) {
                if (collapse) {
                    if (after_space) continue;
                    flush_word();
                    add(Piece::Kind::Space, U" ", ShapeText(fonts, U" ", nullptr));
                    after_space = true;
                } else if (wrap) {
                    flush_word();
                    add(Piece::Kind::Space, std::u32string(1, U' '), ShapeText(fonts, U" ", nullptr));
                } else {
                    word += U' ';
                }
                continue;
            }
            word += ch;
            after_space = false;
        }
        flush_word();
        // Words and spaces are measured apart; the kerning pair between two of them, which drawing
        // the line (and a browser) applies, goes to the space of the two (the first of two spaces),
        // which a line break drops together with it.
        for (size_t i = 0; i + 1 < units.size(); ++i) {
            TextUnits::Unit &left = units[i], &right = units[i + 1];
            if (left.text.empty() || right.text.empty()) continue;
            const bool right_takes = right.kind == uint8_t(Piece::Kind::Space) && left.kind != right.kind;
            (right_takes ? right : left).width += PairKerning(fonts, left.text.back(), right.text.front());
        }
        if (!wrap) {
            // No break opportunities: glue every unit of this text into one unbreakable word.
            size_t first = units.size();
            while (first > 0 && units[first - 1].kind != uint8_t(Piece::Kind::Break)) --first;
            if (first < units.size()) {
                std::u32string merged;
                for (size_t i = first; i < units.size(); ++i) merged += units[i].text;
                units.resize(first);
                const float width = ShapeText(fonts, merged, nullptr);
                add(Piece::Kind::Word, std::move(merged), width);
            }
        }
        c.ends_after_space = after_space;
    }
};

void CollectPieces(PieceBuilder& builder, Element* element) {
    if (element->GetTagName() == "#text") {
        builder.AddText(static_cast<ElementText*>(element));
        return;
    }
    const auto& d = element->GetComputedValues().d;
    if (d.display == Display::None) {
        MarkOutOfLayout(element);
        return;
    }
    if (IsPositionedOut(element)) {
        builder.pieces.push_back({Piece::Kind::Absolute, element, U"", 0, {}});
        ElementAccess::SetInLayout(element, true);
        return;
    }
    if (d.float_ != Float::None) {
        builder.pieces.push_back({Piece::Kind::Float, element, U"", 0, {}});
        return;
    }
    if (element->GetTagName() == "br") {
        builder.pieces.push_back({Piece::Kind::Break, element, U"", 0, {}});
        builder.last_was_space = true;
        return;
    }
    Vector2f intrinsic;
    float ratio = 0;
    if (d.display != Display::Inline || element->GetIntrinsicDimensions(intrinsic, ratio) || IsBlockLevel(element)) {
        builder.pieces.push_back({Piece::Kind::Atomic, element, U"", 0, {}});
        builder.last_was_space = false;
        return;
    }
    builder.pieces.push_back({Piece::Kind::Open, element, U"", 0, {}});
    for (int i = 0; i < element->GetNumChildren(); ++i) CollectPieces(builder, element->GetChild(i));
    builder.pieces.push_back({Piece::Kind::Close, element, U"", 0, {}});
}

// Vertical extent of a text item around its baseline, with half-leading (the part above the text
// taken in whole pixels, the rest below, as browsers share it out).
void TextExtent(const Piece& piece, float& above, float& below) {
    const auto& d = piece.element->GetComputedValues().d;
    const float line_height = d.line_height.value;
    const LineExtent font = FontLineExtent(piece.fonts, d.font_size);
    above = font.ascent + std::floor((line_height - (font.ascent + font.descent)) / 2);
    below = line_height - above;
}

// ================================================================================================
// Lines
// ================================================================================================

struct InlineBoxState {
    float left = unbounded, right = -unbounded, top = unbounded, bottom = -unbounded;
    float ascent = -1, descent = 0;  // of the element's own font
};

// The nearest positioned element around an absolutely positioned box inside the run, or null when
// its containing block lies outside the run.
Element* InlineContainingBlock(Element* box, Element* container) {
    for (Element* a = box->GetParentNode(); a && a != container; a = a->GetParentNode())
        if (a->GetComputedValues().position() != Position::Static) return a;
    return nullptr;
}

// The margin, border and padding an inline element opens or closes with.
float InlineEdge(const Piece& piece, float cw) {
    const BoxSizes s = ResolveBox(piece.element, cw, indefinite);
    return piece.kind == Piece::Kind::Open ? s.margin.left + s.border.left + s.padding.left
                                           : s.margin.right + s.border.right + s.padding.right;
}

bool IsCollapsibleSpace(const Piece& piece) {
    return piece.kind == Piece::Kind::Space && piece.element->GetComputedValues().white_space() != WhiteSpace::Prewrap;
}

// The distance from an atomic inline's margin-box top to its baseline: its last line's baseline,
// else its bottom margin edge.
float AtomicBaseline(Element* e) {
    const Box& box = e->GetBox();
    if (e->GetBaseline() <= 0) return box.GetSize(Box::MARGIN).y;
    return box.GetEdge(Box::MARGIN, Box::TOP) + box.GetPosition(Box::CONTENT).y + e->GetBaseline();
}

// One line box: the pieces on it and where it stands.
struct Line {
    Vector<LineItem> items;
    float left = 0, available = 0;  // the room beside floats, from the container's content left
    float width = 0;                // of the pieces, without trailing collapsible spaces
    bool forced_break = false;
    bool last = false;                 // no piece follows
    bool placed_floats = false;        // floats met on it stand beside it
    Vector<Element*> deferred_floats;  // met on the line but too wide beside it: placed below it
    float above = 0, below = 0;        // its height around the baseline

    // A line of nothing but absolute boxes takes no height.
    bool HoldsContent() const {
        return forced_break || std::any_of(items.begin(), items.end(),
                                           [](const LineItem& li) { return li.piece->kind != Piece::Kind::Absolute; });
    }
};

// The inline formatting of one run, in three steps: collect the pieces (and size the atomic
// boxes), break them into lines, place each line; then the boxes of the texts and inline elements.
class InlineRun {
public:
    InlineRun(Element* run_container, float content_width, Vector2f run_start, const Frame& run_frame)
        : container(run_container),
          cd(run_container->GetComputedValues().d),
          cw(content_width),
          start(run_start),
          frame(run_frame),
          content_offset(run_container->GetBox().GetPosition(Box::CONTENT)) {
        Piece strut{Piece::Kind::Word, container, U"", 0, ResolveFontSet(cd)};
        TextExtent(strut, strut_above, strut_below);
    }

    float Layout(const Vector<Element*>& items) {
        Collect(items);
        TakeTexts(items);
        float y = start.y;
        for (size_t index = 0; index < pieces.size();) {
            const Line line = FitLine(index, y);
            PlaceLine(line, y);
            if (line.HoldsContent()) y += line.above + line.below;
            for (Element* f : line.deferred_floats) PlaceFloat(container, f, cw, indefinite, y, frame);
        }
        SetTextBoxes();
        SetInlineBoxes();
        PlaceInlineAbsolutes();
        return y;
    }

private:
    // Step 1: the pieces of the run; atomic inline boxes are sized first, as their widths take
    // part in line breaking.
    void Collect(const Vector<Element*>& items) {
        PieceBuilder builder;
        for (Element* item : items) CollectPieces(builder, item);
        pieces = std::move(builder.pieces);
        for (Piece& piece : pieces) {
            if (piece.kind == Piece::Kind::Open || piece.kind == Piece::Kind::Close) {
                piece.width = InlineEdge(piece, cw);
            } else if (piece.kind == Piece::Kind::Atomic) {
                piece.width = SizeAtomic(piece.element);
            }
        }
    }

    // Lays out an inline-block or replaced element; returns its margin-box width.
    float SizeAtomic(Element* e) {
        // Auto margins are 0.
        const BoxSizes s = ResolveBox(e, cw, indefinite);
        const float hx = s.margin.left + s.margin.right + s.HorizontalEdges();
        Vector2f intrinsic;
        float ratio = 0;
        float width = s.width, height = s.height;
        if (e->GetIntrinsicDimensions(intrinsic, ratio)) {
            if (width < 0 && height >= 0 && intrinsic.y > 0) width = intrinsic.x * height / intrinsic.y;
            if (height < 0 && width >= 0 && intrinsic.x > 0) height = intrinsic.y * width / intrinsic.x;
            if (width < 0) width = intrinsic.x;
            if (height < 0) height = intrinsic.y;
            SetBox(e, s, width, height);
            ElementAccess::Of(e).baseline = 0;
            return width + hx;
        }
        if (width < 0)
            width = IsBlockLevel(e) ? s.ClampWidth(cw - hx) : s.ClampWidth(ShrinkToFit(e, std::max(0.0f, cw - hx)));
        SetBox(e, s, width, height >= 0 ? height : 0);
        const float content_h = LayoutRoot(e, width, height, frame.absolutes);
        if (height < 0) height = s.ClampHeight(content_h);
        SetBox(e, s, width, height);
        // CSS 2.1 10.8.1: an inline-block whose overflow is not visible has its bottom margin edge
        // on the baseline.
        const auto& d = e->GetComputedValues().d;
        if (d.overflow_x != Overflow::Visible || d.overflow_y != Overflow::Visible) ElementAccess::Of(e).baseline = 0;
        return width + hx;
    }

    // The texts of this run, once each; their previous lines are kept so that only text whose
    // lines changed has its geometry made again.
    void TakeTexts(const Vector<Element*>& items) {
        static uint64_t last_run = 0;
        run = ++last_run;
        for (const Piece& piece : pieces) {
            if (piece.kind != Piece::Kind::Word && piece.kind != Piece::Kind::Space && piece.kind != Piece::Kind::Break)
                continue;
            if (piece.element->GetTagName() != "#text") continue;
            auto* text = static_cast<ElementText*>(piece.element);
            TextLayout& layout = ElementAccess::TextLayoutOf(text);
            if (layout.run != run) {
                layout.run = run;
                std::swap(layout.previous, layout.fragments);
                layout.fragments.clear();
                texts.push_back(text);
            }
        }
        // Text elements without drawable pieces (collapsed to nothing) still get an empty layout.
        for (Element* item : items)
            if (item->GetTagName() == "#text") {
                auto* text = static_cast<ElementText*>(item);
                TextLayout& layout = ElementAccess::TextLayoutOf(text);
                if (layout.run != run) {
                    if (!layout.fragments.empty()) ElementAccess::MarkPaintDirty(text);
                    layout.fragments.clear();
                }
            }
    }

    // The room beside the floats for a line of the given height at y.
    void FindRoom(Line& line, float y, float height) const {
        float left = frame.origin.x + start.x, right = frame.origin.x + start.x + cw;
        frame.floats->Available(frame.origin.y + y, height, left, right);
        line.left = left - frame.origin.x;
        line.available = right - left;
    }

    // Step 2 as a whole: a line broken in the room beside the floats for its strut's height; one
    // that is taller is broken again in the room for its own height, narrower where a float starts
    // beside it, until it fits the room it is broken in (each round is taller, so few are needed).
    Line FitLine(size_t& index, float y) {
        size_t next = index;
        Line line = BreakLine(next, y, strut_above + strut_below);
        MeasureLine(line);
        for (int round = 0; round < 16 && !line.placed_floats; ++round) {
            Line room;
            FindRoom(room, y, line.above + line.below);
            if (room.available + fit_slack >= line.available) break;
            next = index;
            line = BreakLine(next, y, line.above + line.below);
            MeasureLine(line);
        }
        index = next;
        return line;
    }

    // Whether a line may break before the word or atomic box at pieces[i]: after a space, and on
    // either side of an atomic box; words that touch across inline boxes stay together.
    bool BreakAllowedBefore(size_t i) const {
        if (pieces[i].kind == Piece::Kind::Atomic) return true;
        for (size_t j = i; j-- > 0;) {
            switch (pieces[j].kind) {
                case Piece::Kind::Space:
                case Piece::Kind::Break:
                case Piece::Kind::Atomic:
                    return true;
                case Piece::Kind::Word:
                    return false;
                default:
                    break;
            }
        }
        return true;
    }

    // Step 2: fills a line greedily from pieces[index], breaking at the last opportunity before a
    // word or atomic box that does not fit (with the inline boxes that open just before it);
    // floats met on the way are placed beside the line when they fit.
    Line BreakLine(size_t& index, float y, float height) {
        Line line;
        FindRoom(line, y, height);
        float x = 0;
        size_t i = index;
        // Collapsible spaces at the start of a line are dropped.
        while (i < pieces.size() && IsCollapsibleSpace(pieces[i])) ++i;
        bool has_content = false;  // a word or an atomic box
        // The last place the line may end: how many items it keeps, and the piece the next starts at.
        struct BreakPoint {
            bool found = false;
            size_t items = 0, piece = 0;
            float x = 0;
        } last_break;
        for (; i < pieces.size(); ++i) {
            const Piece& piece = pieces[i];
            if (piece.kind == Piece::Kind::Float) {
                // CSS 2.1 9.5.1: a float goes beside the current line when it fits next to what the
                // line holds already; the line then has the room left beside it.
                if (line.deferred_floats.empty() &&
                    x + FloatOuterWidth(piece.element, cw) <= line.available + fit_slack) {
                    PlaceFloat(container, piece.element, cw, indefinite, y, frame);
                    line.placed_floats = true;
                    FindRoom(line, y, height);
                } else {
                    line.deferred_floats.push_back(piece.element);
                }
                // The float is handled: the line does not end before it.
                last_break.found = false;
                continue;
            }
            if (piece.kind == Piece::Kind::Break) {
                line.forced_break = true;
                line.items.push_back({&piece, x});
                ++i;
                break;
            }
            const bool breakable = piece.kind == Piece::Kind::Word || piece.kind == Piece::Kind::Atomic;
            if (breakable && has_content && BreakAllowedBefore(i)) {
                // The inline boxes opening right before the word go to the next line with it.
                BreakPoint at{true, line.items.size(), i, x};
                while (at.items > 0 && line.items[at.items - 1].piece == &pieces[at.piece - 1] &&
                       pieces[at.piece - 1].kind == Piece::Kind::Open) {
                    --at.items;
                    --at.piece;
                    at.x = line.items[at.items].x;
                }
                last_break = at;
            }
            if (breakable && has_content && last_break.found && x + piece.width > line.available + fit_slack) {
                line.items.resize(last_break.items);
                x = last_break.x;
                i = last_break.piece;
                break;
            }
            has_content |= breakable;
            line.items.push_back({&piece, x});
            x += piece.width;
        }
        index = i;
        line.last = index >= pieces.size();
        // Trailing collapsible spaces do not count.
        while (!line.items.empty() && IsCollapsibleSpace(*line.items.back().piece)) {
            x = line.items.back().x;
            line.items.pop_back();
        }
        line.width = x;
        return line;
    }

    // The line's height around a common baseline: the strut's, its texts' and its atomic boxes'.
    void MeasureLine(Line& line) const {
        line.above = strut_above;
        line.below = strut_below;
        for (const LineItem& li : line.items) {
            const Piece& p = *li.piece;
            if (p.kind == Piece::Kind::Word || p.kind == Piece::Kind::Space) {
                float a, b;
                TextExtent(p, a, b);
                line.above = std::max(line.above, a);
                line.below = std::max(line.below, b);
            } else if (p.kind == Piece::Kind::Atomic) {
                const float base = AtomicBaseline(p.element);
                line.above = std::max(line.above, base);
                line.below = std::max(line.below, p.element->GetBox().GetSize(Box::MARGIN).y - base);
            }
        }
    }

    // Step 3: the line's alignment, and every piece placed on it.
    void PlaceLine(const Line& line, float y) {
        const float baseline = y + line.above;

        float shift = 0;
        if (cd.text_align == TextAlign::Right)
            shift = line.available - line.width;
        else if (cd.text_align == TextAlign::Center)
            shift = (line.available - line.width) / 2;
        shift = std::max(0.0f, shift);
        // Justified lines spread their spaces, except the last line and lines ended by a break.
        float extra_per_space = 0;
        if (cd.text_align == TextAlign::Justify && !line.last && !line.forced_break) {
            const auto spaces = std::count_if(line.items.begin(), line.items.end(),
                                              [](const LineItem& li) { return li.piece->kind == Piece::Kind::Space; });
            if (spaces > 0 && line.available > line.width)
                extra_per_space = (line.available - line.width) / float(spaces);
        }

        int spaces_seen = 0;
        for (const LineItem& li : line.items) {
            const Piece& p = *li.piece;
            const float item_x = line.left + shift + li.x + extra_per_space * float(spaces_seen);
            switch (p.kind) {
                case Piece::Kind::Space:
                    ++spaces_seen;
                    [[fallthrough]];
                case Piece::Kind::Word:
                    PlaceText(p, item_x, baseline, extra_per_space == 0);
                    break;
                case Piece::Kind::Atomic: {
                    Element* e = p.element;
                    const Box& box = e->GetBox();
                    SetOffset(
                        e, container,
                        content_offset + Vector2f(item_x + box.GetEdge(Box::MARGIN, Box::LEFT),
                                                  baseline - AtomicBaseline(e) + box.GetEdge(Box::MARGIN, Box::TOP)));
                    ResolveRelative(e, cw, indefinite);
                    for (Element* a = e->GetParentNode(); a && a != container; a = a->GetParentNode())
                        ExtendInline(a, item_x, item_x + p.width, baseline);
                    break;
                }
                case Piece::Kind::Open:
                case Piece::Kind::Close: {
                    const float edge_x = p.kind == Piece::Kind::Open ? item_x : item_x + p.width;
                    ExtendInline(p.element, edge_x, edge_x, baseline);
                    break;
                }
                case Piece::Kind::Absolute: {
                    // The static position: where the box would have stood, on this line for an
                    // inline box, below it for a block met after the line's content.
                    const bool after_content = &li != &line.items.front();
                    const Vector2f position = IsBlockLevel(p.element)
                                                  ? Vector2f(start.x, after_content ? y + line.above + line.below : y)
                                                  : Vector2f(item_x, y);
                    if (Element* cb = InlineContainingBlock(p.element, container))
                        inline_absolutes.push_back({cb, {p.element, container, position}});
                    else
                        frame.absolutes->push_back({p.element, container, position + start});
                    break;
                }
                case Piece::Kind::Break:
                case Piece::Kind::Float:
                    break;
            }
        }
        if (line.HoldsContent()) ElementAccess::Of(container).baseline = baseline;
    }

    void PlaceText(const Piece& p, float item_x, float baseline, bool may_join) {
        auto* text = static_cast<ElementText*>(p.element);
        // Consecutive pieces of one text element on one line form one fragment.
        if (may_join && !placed_text.empty() && placed_text.back().first == text &&
            placed_text.back().second.position.y == baseline) {
            placed_text.back().second.text += p.text;
            placed_text.back().second.width = item_x + p.width - placed_text.back().second.position.x;
        } else {
            placed_text.push_back({text, TextFragment{std::u32string(p.text), Vector2f(item_x, baseline), p.width}});
        }
        for (Element* e = text->GetParentNode(); e && e != container; e = e->GetParentNode())
            ExtendInline(e, item_x, item_x + p.width, baseline);
    }

    // CSS 2.1 10.6.1: an inline box is as tall as its own font's content area, whatever it holds.
    void ExtendInline(Element* e, float left, float right, float baseline) {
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
    }

    // Text elements: box = union of their fragments; fragments relative to that box. The fragments
    // of one text are next to each other.
    void SetTextBoxes() {
        for (size_t first = 0, last; first < placed_text.size(); first = last) {
            ElementText* text = placed_text[first].first;
            InlineBoxState st;
            const auto& d = text->GetComputedValues().d;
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
            ElementAccess::SetInLayout(text, true);
            SetOffset(text, container, content_offset + Vector2f(st.left, st.top));
            t.relative_offset = {};
            for (size_t i = first; i < last; ++i) {
                TextFragment& fragment = placed_text[i].second;
                fragment.position -= Vector2f(st.left, st.top);
                ElementAccess::TextLayoutOf(text).fragments.push_back(std::move(fragment));
            }
        }
        for (ElementText* text : texts) {
            TextLayout& layout = ElementAccess::TextLayoutOf(text);
            if (layout.fragments.empty()) {
                auto& t = ElementAccess::Of(text);
                t.box = Box();
                ElementAccess::SetInLayout(text, true);
                SetOffset(text, container, content_offset);
            }
            if (layout.fragments != layout.previous) ElementAccess::MarkPaintDirty(text);
        }
    }

    // Inline elements: one box around everything they hold.
    void SetInlineBoxes() {
        for (auto& [element, st] : inline_boxes) {
            BoxSizes s = ResolveBox(element, cw, indefinite);
            if (st.left > st.right) continue;
            const float left = st.left + s.margin.left, right = st.right - s.margin.right;
            SetBox(element, s, std::max(0.0f, right - left - s.HorizontalEdges()), std::max(0.0f, st.bottom - st.top));
            SetOffset(element, container, content_offset + Vector2f(left, st.top - s.border.top - s.padding.top));
            ResolveRelative(element, cw, indefinite);
        }
    }

    // CSS 2.1 10.1: a positioned inline element is the containing block of the absolute boxes in
    // it (its padding box; one rectangle here, as its box is).
    void PlaceInlineAbsolutes() {
        for (auto& [cb, pending] : inline_absolutes) {
            if (inline_boxes.find(cb) == inline_boxes.end()) {
                SetBox(cb, ResolveBox(cb, cw, indefinite), 0, 0);
                SetOffset(cb, container, content_offset + pending.static_position);
            }
            // Static positions are kept in the containing block's content box.
            pending.static_position -=
                ElementAccess::Of(cb).layout_offset - content_offset + cb->GetBox().GetPosition(Box::CONTENT);
            pending.static_parent = cb;
            PlaceAbsolute(cb, pending);
        }
    }

    Element* container;
    const Style::ComputedValuesData& cd;
    float cw;
    Vector2f start;
    const Frame& frame;
    Vector2f content_offset;
    float strut_above = 0, strut_below = 0;  // the container's own font and line height open every line
    Vector<Piece> pieces;
    uint64_t run = 0;
    Vector<ElementText*> texts;
    UnorderedMap<Element*, InlineBoxState> inline_boxes;
    // Absolute boxes whose containing block is a positioned inline element of this run, with their
    // static positions in the container's content box.
    Vector<std::pair<Element*, PendingAbsolute>> inline_absolutes;
    Vector<std::pair<ElementText*, TextFragment>> placed_text;
};

}  // namespace

float LayoutInlineRun(Element* container, const Vector<Element*>& items, float cw, Vector2f start, const Frame& frame) {
    return InlineRun(container, cw, start, frame).Layout(items);
}

// ================================================================================================
// Intrinsic widths
// ================================================================================================

IntrinsicWidths InlineRunWidths(const Vector<Element*>& items, float leading_floats) {
    PieceBuilder builder;
    for (Element* item : items) CollectPieces(builder, item);
    IntrinsicWidths out;
    // max-content: lines end only at forced breaks; floats stand beside the line they are met on.
    // min-content: the widest run of pieces with no break opportunity inside, with the edges of
    // the inline boxes that open before it and close after it.
    float line = leading_floats, line_end = leading_floats;  // line_end: without trailing spaces
    bool line_started = false;
    float segment = 0, opening = 0;
    bool segment_has_content = false, after_atomic = false;
    auto end_segment = [&]() {
        out.min = std::max(out.min, segment + opening);
        segment = opening = 0;
        segment_has_content = after_atomic = false;
    };
    auto end_line = [&]() {
        out.max = std::max(out.max, line_end);
        line = line_end = 0;
        line_started = false;
    };
    for (const Piece& piece : builder.pieces) {
        float width = piece.width;
        switch (piece.kind) {
            case Piece::Kind::Break:
                end_segment();
                end_line();
                continue;
            case Piece::Kind::Absolute:
                continue;
            case Piece::Kind::Float: {
                const IntrinsicWidths w = OuterWidths(piece.element);
                out.min = std::max(out.min, w.min);
                line += w.max;
                line_end += w.max;
                continue;
            }
            case Piece::Kind::Space:
                end_segment();
                if (!line_started && piece.element->GetComputedValues().white_space() != WhiteSpace::Prewrap) continue;
                line += width;
                continue;
            case Piece::Kind::Open:
            case Piece::Kind::Close: {
                width = InlineEdge(piece, indefinite);
                if (piece.kind == Piece::Kind::Open)
                    opening += width;
                else
                    segment += width;
                break;
            }
            case Piece::Kind::Atomic: {
                const IntrinsicWidths w = OuterWidths(piece.element);
                if (segment_has_content) end_segment();
                segment += opening + w.min;
                opening = 0;
                segment_has_content = true;
                after_atomic = true;
                width = w.max;
                break;
            }
            case Piece::Kind::Word:
                // Words that touch across inline boxes break nowhere between them.
                if (segment_has_content && after_atomic) end_segment();
                segment += opening + width;
                opening = 0;
                segment_has_content = true;
                after_atomic = false;
                break;
        }
        line += width;
        line_end = line;
        line_started = true;
    }
    end_segment();
    end_line();
    return out;
}

}  // namespace Rml::Layout
