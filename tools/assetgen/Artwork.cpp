/*
 * Paints each launcher image procedurally. Every Paint function builds a Canvas, layers shapes on
 * it through lambdas that return a colour for a pixel position and set that pixel's coverage, and
 * hands the result to ToImage. Shapes are distance values, negative inside, from rounded boxes,
 * circles, segments and the diamond, gear and glyph helpers here; Coverage or a Smoothstep falloff
 * turns them into cover. Palette picks per-state colours for both button kinds, and Landscape
 * computes the night scene used by the background and the slider image. Passes later in a function
 * are painted over earlier ones.
 */
#include "Artwork.h"

#include "Lettering.h"

#include <algorithm>
#include <cmath>

namespace assetgen
{

namespace
{

// Pi as a float, used only by the progress fill's shimmer.
constexpr float kPi = 3.14159265358979f;

// ---------------------------------------------------------------------------------------------
// Palette

struct Palette
{
    // Rim and fill each run from a top colour to a bottom colour down the shape. The glyph colour
    // is used only for the round button's symbol, and the glow is painted only when glowStrength
    // is above zero.
    Colour rimTop, rimBottom, fillTop, fillBottom, glyph, glow;
    float glowStrength;
};

const Colour kGoldLight = Hex(0xf3dc9c);
const Colour kGoldDark = Hex(0x8a6428);
const Colour kInk = Hex(0x05060b);

// Normal, and any value not listed in the switch, falls through to the final return. Only Hover
// sets a non-zero glowStrength, so only hovered buttons get a glow pass.
Palette BigButtonPalette(ButtonState state)
{
    switch (state)
    {
    case ButtonState::Hover:
        return {Hex(0xfff1c6), Hex(0xb3883a), Hex(0xd04f2d), Hex(0x6a1b0d),
                Hex(0xfff4d0), Hex(0xffb14a), 0.55f};
    case ButtonState::Pressed:
        return {Hex(0xd6b874), Hex(0x6b4c1c), Hex(0x6c1d11), Hex(0x330a05),
                Hex(0xd9bd7c), Hex(0x000000), 0.0f};
    case ButtonState::Disabled:
        return {Hex(0x8e8e94), Hex(0x47474d), Hex(0x46474e), Hex(0x222328),
                Hex(0x9a9aa0), Hex(0x000000), 0.0f};
    case ButtonState::Normal:
        break;
    }
    return {kGoldLight, kGoldDark, Hex(0xa3321f), Hex(0x4a1109), Hex(0xf3dc9c), Hex(0x000000), 0.0f};
}

// Same layout as BigButtonPalette, and here too only Hover has a glow.
Palette RoundButtonPalette(ButtonState state)
{
    switch (state)
    {
    case ButtonState::Hover:
        return {Hex(0xffeebc), Hex(0xa98039), Hex(0x414a6e), Hex(0x1d2134),
                Hex(0xfff4d0), Hex(0xffc766), 0.45f};
    case ButtonState::Pressed:
        return {Hex(0xc9aa66), Hex(0x5e4318), Hex(0x0e1019), Hex(0x1b1e2c),
                Hex(0xcfb270), Hex(0x000000), 0.0f};
    case ButtonState::Disabled:
        return {Hex(0x808086), Hex(0x404046), Hex(0x303136), Hex(0x1a1b1f),
                Hex(0x85858b), Hex(0x000000), 0.0f};
    case ButtonState::Normal:
        break;
    }
    return {Hex(0xe8cd8a), kGoldDark, Hex(0x2b3047), Hex(0x12141f), Hex(0xe6cb85), Hex(0x000000), 0.0f};
}

// ---------------------------------------------------------------------------------------------
// Night landscape: sky, moon, stars and four mountain ridges with mist between them.

struct Landscape
{
    // Size of the painted area in pixels. The seed offsets every noise and hash lookup, so
    // Landscapes with different seeds give different stars, moon texture and ridges.
    float width, height;
    int seed;

    // Returns the y of ridge layer 0 to 3 at column u, so layer must index the four-entry tables;
    // y grows downward, so a smaller value is a higher peak. Noise n is folded by 1 - |2n - 1|
    // into a value that is 1 at n = 0.5 and 0 at n = 0 or 1, then sharpened by the 1.6 power. For
    // layer 0, a fold of 1 gives 0.60h - 0.36h = 0.24h and a fold of 0 gives 0.60h.
    float Ridge(int layer, float u) const
    {
        static const float base[] = {0.60f, 0.69f, 0.78f, 0.90f};
        static const float amplitude[] = {0.36f, 0.30f, 0.27f, 0.22f};
        static const float frequency[] = {3.5f, 5.5f, 8.0f, 11.0f};
        float n =
            Fbm(u / width * frequency[layer], 0.37f + static_cast<float>(layer) * 3.1f, seed + 17 * layer, 5);
        float ridged = 1.0f - std::fabs(2.0f * n - 1.0f);
        return height * base[layer] - height * amplitude[layer] * std::pow(ridged, 1.6f);
    }

    // Builds the colour at pixel (u, v) in this order: sky, moon halo and disc, stars, then the
    // four ridges back to front with mist after each, so nearer ridges cover farther ones.
    Colour At(float u, float v) const
    {
        const float t = v / height;
        // The top 55% of the height blends the first pair of sky colours and the rest blends the
        // second pair; both meet at the shared middle colour at t = 0.55.
        Colour c = t < 0.55f ? Mix(Hex(0x060913), Hex(0x1a2241), t / 0.55f)
                             : Mix(Hex(0x1a2241), Hex(0x3d2c47), (t - 0.55f) / 0.45f);

        // Moon with its halo.
        const float mx = width * 0.76f, my = height * 0.2f, mr = height * 0.066f;
        // dm is the distance from the moon's edge. The halo decays exponentially outside the edge,
        // with dm clamped to zero inside it, and the disc itself is drawn with Coverage(dm).
        float dm = CircleDistance(u, v, mx, my, mr);
        c = Mix(c, Hex(0xc9d3ff), 0.32f * std::exp(-std::max(dm, 0.0f) / (height * 0.16f)));
        // Surface noise scales the moon colour by 0.86 plus up to 0.14 times the noise value.
        float surface = 0.86f + 0.14f * Fbm(u / (mr * 0.35f), v / (mr * 0.35f), seed + 5, 4);
        Colour moon = Hex(0xf3ecd6);
        moon = Colour{moon.r * surface, moon.g * surface, moon.b * surface, 1.0f};
        c = Mix(c, moon, Coverage(dm));

        // Stars, thinning toward the horizon.
        const float cell = 6.0f;
        // The sky is split into 6-pixel cells. A cell holds a star only when its hash exceeds
        // 0.972 and the pixel lies more than 6 pixels outside the moon.
        int cx = static_cast<int>(u / cell), cy = static_cast<int>(v / cell);
        float h = Hash(cx, cy, seed + 99);
        if (h > 0.972f && dm > 6.0f)
        {
            // The star centre falls between 0.2 and 0.8 of the cell on each axis, and its radius
            // lies between 0.45 and 1.2 pixels. All of these come from hashes of the cell, so
            // every pixel in the cell sees the same star.
            float sx = (static_cast<float>(cx) + 0.2f + 0.6f * Hash(cx, cy, seed + 3)) * cell;
            float sy = (static_cast<float>(cy) + 0.2f + 0.6f * Hash(cx, cy, seed + 4)) * cell;
            float r = 0.45f + 0.75f * Hash(cx, cy, seed + 6);
            // Brightness is faded by a Smoothstep over t from 0.35 to 0.7, thinning the stars
            // toward the horizon.
            float brightness = (0.45f + 0.55f * Hash(cx, cy, seed + 7)) * (1.0f - Smoothstep(0.35f, 0.7f, t));
            // Clamp01(0.5 - distance) is 1 half a pixel inside the star's edge and 0 half a pixel
            // outside it.
            c = Mix(c, Hex(0xfdf6e3), brightness * Clamp01(0.5f - CircleDistance(u, v, sx, sy, r)));
        }

        static const uint32_t layerColour[] = {0x2a3152, 0x1d233d, 0x131727, 0x090b13};
        for (int layer = 0; layer < 4; ++layer)
        {
            float ridge = Ridge(layer, u);
            // inside is 0 half a pixel above the ridge line and reaches 1 half a pixel below it,
            // giving a one-pixel soft edge.
            float inside = Clamp01(v - ridge + 0.5f);
            if (inside > 0)
            {
                Colour rock = Hex(layerColour[layer]);
                // Moonlit crest and a little texture on the slopes.
                float crest = std::exp(-(v - ridge) / 3.0f) * (0.35f - 0.07f * static_cast<float>(layer));
                rock = Mix(rock, Hex(0x7c86b8), std::max(crest, 0.0f));
                float grain = 0.9f + 0.1f * Fbm(u / 14.0f, v / 9.0f, seed + 40 + layer, 3);
                rock = Colour{rock.r * grain, rock.g * grain, rock.b * grain, 1.0f};
                c = Mix(c, rock, inside);
            }
            // Mist settles in the valleys in front of each ridge.
            if (layer < 3)
            {
                // The band is non-zero only between 0.05h and 0.35h below the ridge line. Layer 3
                // gets no mist, since no ridge lies in front of it.
                float band = Smoothstep(height * 0.05f, height * 0.2f, v - ridge) *
                             (1.0f - Smoothstep(0.0f, height * 0.35f, v - ridge));
                float wisps = 0.55f + 0.45f * Fbm(u / 90.0f, v / 25.0f + static_cast<float>(layer),
                                                  seed + 60 + layer, 4);
                // Mist weight is at most 0.22 times the band and wisp factors.
                c = Mix(c, Hex(0x6b6f96), band * wisps * 0.22f);
            }
        }
        return c;
    }
};

// A rotated square (diamond) centred at (cx, cy).
float DiamondDistance(float px, float py, float cx, float cy, float radius)
{
    // Scaling |dx| + |dy| by 1/√2 turns it into the distance from the square's edges, with the
    // vertices radius away from the centre along each axis. For example, (cx + radius, cy) gives
    // 0.
    return (std::fabs(px - cx) + std::fabs(py - cy)) * 0.70710678f - radius * 0.70710678f;
}

// cos(8a) gives eight teeth, and tooth lifts the outer radius from 0.25 to 0.325 of size. Taking
// the max with the hole term cuts out a disc of radius 0.095·size, so the value is negative only
// inside the toothed ring.
float GearDistance(float px, float py, float cx, float cy, float size)
{
    float dx = px - cx, dy = py - cy;
    float r = std::hypot(dx, dy);
    float a = std::atan2(dy, dx);
    float tooth = Smoothstep(-0.2f, 0.35f, std::cos(a * 8.0f));
    float outer = r - (size * 0.25f + size * 0.075f * tooth);
    float hole = size * 0.095f - r;
    return std::max(outer, hole);
}

// Every shape scales with size, which callers pass as the whole button width. A glyph not handled
// in the switch gets 1e9, so nothing is drawn for it.
float GlyphDistance(Glyph glyph, float px, float py, float cx, float cy, float size)
{
    switch (glyph)
    {
    case Glyph::Minimize:
        return SegmentDistance(px, py, cx - size * 0.2f, cy + size * 0.04f, cx + size * 0.2f,
                               cy + size * 0.04f, size * 0.05f);
    case Glyph::Close:
    {
        // Two crossing diagonals, each reaching 0.17·size from the centre in both x and y.
        float e = size * 0.17f, w = size * 0.045f;
        return std::min(SegmentDistance(px, py, cx - e, cy - e, cx + e, cy + e, w),
                        SegmentDistance(px, py, cx - e, cy + e, cx + e, cy - e, w));
    }
    case Glyph::Settings:
        return GearDistance(px, py, cx, cy, size);
    }
    return 1e9f;
}

// Multiplies the colour channels only and leaves alpha unchanged.
Colour Shade(const Colour& c, float factor)
{
    return Colour{c.r * factor, c.g * factor, c.b * factor, c.a};
}

} // namespace

// -------------------------------------------------------------------------------------------------

Image PaintBackground(int width, int height, const std::string& titleFont)
{
    // The bar, panel, plate and title below use fixed pixel positions (nav bar bottom 46, panel
    // top 418, plate 20..620 by 432..556, title at x 58 with baseline 196). Only the landscape,
    // the horizontal fades, the vignette and the frame follow width and height.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Canvas c(width, height);
    // Seed 1234; the slider image uses 4321, so the two scenes differ.
    Landscape land{w, h, 1234};
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // Full coverage, so the landscape fills the whole canvas before any other layer.
            cov = 1;
            return land.At(x, y);
        });

    // Navigation bar.
    const float navBottom = 46.0f;
    c.Paint(
        [&](float, float y, float& cov)
        {
            // The bar is 78% covered above navBottom, then a 35% shadow fades out over the next 14
            // pixels below it.
            cov = y < navBottom ? 0.78f : 0.35f * (1.0f - Smoothstep(navBottom, navBottom + 14.0f, y));
            return Mix(Hex(0x0b0d16), kInk, y / navBottom);
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // A line on the bar's lower edge at strength 0.85 through the middle half of the
            // width. It drops toward 0.35 as |x/w - 0.5| goes from 0.25 to 0.5.
            float fade = 1.0f - Smoothstep(0.25f, 0.5f, std::fabs(x / w - 0.5f));
            cov = Coverage(std::fabs(y - navBottom) - 0.5f) * (0.35f + 0.5f * fade);
            return kGoldLight;
        });

    // Bottom panel with a gold rule and end ornaments.
    const float panelTop = 418.0f;
    c.Paint(
        [&](float, float y, float& cov)
        {
            // The panel has 90% cover from panelTop down, with a soft rise to 55% over the 40
            // pixels above it.
            cov = y >= panelTop ? 0.9f : 0.55f * Smoothstep(panelTop - 40.0f, panelTop, y);
            return Mix(Hex(0x0d0f18), Hex(0x040508), (y - panelTop) / (h - panelTop));
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            float fade = 1.0f - Smoothstep(0.3f, 0.5f, std::fabs(x / w - 0.5f));
            cov = std::max(Coverage(std::fabs(y - panelTop) - 0.7f) * (0.45f + 0.55f * fade),
                           0.25f * Coverage(std::fabs(y - panelTop - 4.0f) - 0.4f) * fade);
            return Mix(kGoldLight, kGoldDark, 0.3f);
        });
    // The range loop takes a list of x positions; here it holds only the centre of the rule.
    for (float ox : {w * 0.5f})
        c.Paint(
            [&](float x, float y, float& cov)
            {
                // An outer diamond of radius 7, blended toward a second colour inside a radius 3.5
                // diamond.
                float d = DiamondDistance(x, y, ox, panelTop, 7.0f);
                cov = std::max(Coverage(d), 0.0f);
                float inner = Coverage(DiamondDistance(x, y, ox, panelTop, 3.5f));
                return Mix(kGoldLight, Hex(0x6a1a10), inner);
            });

    // Inset plate behind the status texts and the progress bar.
    const float plateX0 = 20, plateY0 = 432, plateX1 = 620, plateY1 = 556;
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // A rounded box centred between the plate corners with corner radius 10. The rim is a
            // one-pixel band on its outline, and it takes the colour wherever it covers more than
            // the fill.
            float d = RoundedBoxDistance(x, y, (plateX0 + plateX1) / 2, (plateY0 + plateY1) / 2,
                                         (plateX1 - plateX0) / 2, (plateY1 - plateY0) / 2, 10);
            float fill = Coverage(d) * 0.55f;
            float rim = Coverage(std::fabs(d) - 0.5f) * 0.5f;
            cov = std::max(fill, rim);
            return rim > fill ? Hex(0x5e5036) : Hex(0x020305);
        });

    // Title: gold letters with a soft shadow and an ember glow, over an ornamental rule.
    const std::string title = "RUNEVA";
    const int titleSize = 80;
    const float tracking = 12.0f;
    const float titleX = 58.0f, baseline = 196.0f;
    // Measured with the same font, size and tracking as the letters, so the rule below spans the
    // title exactly.
    const float titleWidth = MeasureText(titleFont, titleSize, title, tracking);
    const TextMask letters =
        RenderText(width, height, titleFont, titleSize, title, titleX, baseline, tracking);
    // The shadow is the title drawn 2 right and 4 down, then blurred by 4. The glow is the plain
    // letters blurred by 9. The passes below paint shadow, glow and letters in that order.
    const TextMask shadow =
        Blur(RenderText(width, height, titleFont, titleSize, title, titleX + 2, baseline + 4, tracking), 4);
    const TextMask glow = Blur(letters, 9);
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // Masks are sampled at the integer pixel obtained by truncating x and y.
            cov = 0.85f * shadow.Get(static_cast<int>(x), static_cast<int>(y));
            return kInk;
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            cov = std::min(1.0f, 0.9f * glow.Get(static_cast<int>(x), static_cast<int>(y)));
            return Hex(0xc8782c);
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            cov = letters.Get(static_cast<int>(x), static_cast<int>(y));
            // t runs from 0 at 0.7·titleSize above the baseline to 1 on the baseline. For size 80,
            // y = 140 gives 0, y = 168 gives 0.5 and y = 196 gives 1.
            const float t = (y - (baseline - static_cast<float>(titleSize) * 0.7f)) /
                            (static_cast<float>(titleSize) * 0.7f);
            Colour gold = t < 0.5f ? Mix(Hex(0xfff4d2), Hex(0xe3b865), t / 0.5f)
                                   : Mix(Hex(0xe3b865), Hex(0x9a6f2c), (t - 0.5f) / 0.5f);
            return gold;
        });
    // The rule sits 22 pixels below the baseline and spans the measured title width.
    const float ruleY = baseline + 22.0f, ruleX0 = titleX, ruleX1 = titleX + titleWidth;
    c.Paint(
        [&](float x, float y, float& cov)
        {
            const float along = (x - ruleX0) / (ruleX1 - ruleX0);
            // fade rises over the first quarter of the rule and falls over the last quarter. The
            // centre diamond of radius 6 stays at full cover because of the max.
            const float fade = Smoothstep(0.0f, 0.25f, along) * (1.0f - Smoothstep(0.75f, 1.0f, along));
            cov = Coverage(std::fabs(y - ruleY) - 0.6f) * fade * 0.9f;
            float diamond = Coverage(DiamondDistance(x, y, (ruleX0 + ruleX1) / 2, ruleY, 6.0f));
            cov = std::max(cov, diamond);
            return kGoldLight;
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // A smaller diamond of radius 2.5, painted over the centre of the first one.
            cov = Coverage(DiamondDistance(x, y, (ruleX0 + ruleX1) / 2, ruleY, 2.5f));
            return Hex(0x8e2a1c);
        });

    // Vignette and a thin frame round the window.
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // Distance from the centre in units of width and height. Cover starts at 0.3 and
            // reaches 0.6 at 0.75, so only the corners, at about 0.71, come close to full.
            float dx = x / w - 0.5f, dy = y / h - 0.5f;
            cov = Smoothstep(0.3f, 0.75f, std::sqrt(dx * dx + dy * dy)) * 0.6f;
            return kInk;
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // edge is the distance to the nearest canvas border. The outermost pixel ring gets a
            // 0.9 line and the next ring a 0.45 line in the second colour.
            float edge = std::min(std::min(x, w - x), std::min(y, h - y));
            cov = edge < 1.0f ? 0.9f : (edge < 2.0f ? 0.45f : 0.0f);
            return edge < 1.0f ? Hex(0x6f5a30) : Hex(0x2a2418);
        });
    // The last argument is true for exactly the three images the header marks opaque.
    return ToImage(c, 11, true);
}

Image PaintBigButton(int width, int height, ButtonState state)
{
    const Palette p = BigButtonPalette(state);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Pressing moves the body 2 pixels down while the shadow keeps its place.
    const float shift = state == ButtonState::Pressed ? 2.0f : 0.0f;
    // The body leaves 14 pixels at each side and 17 at top and bottom for shadow and glow. body(x,
    // y, inset) shrinks both half sizes and the corner radius by inset, so the inner outlines stay
    // concentric.
    const float cx = w / 2, cy = h / 2 + shift, hw = w / 2 - 14, hh = h / 2 - 17, r = 22;
    auto body = [&](float x, float y, float inset)
    { return RoundedBoxDistance(x, y, cx, cy, hw - inset, hh - inset, r - inset); };

    Canvas c(width, height);
    // Drop shadow, then the hover glow.
    c.Paint(
        [&](float x, float y, float& cov)
        {
            float d = RoundedBoxDistance(x, y, w / 2, h / 2 + 4, hw, hh, r);
            // The shadow box is the unshifted body moved 4 pixels down. It fades from 3 inside to
            // 9 outside the edge and is halved when pressed.
            cov = 0.6f * (1.0f - Smoothstep(-3.0f, 9.0f, d)) * (state == ButtonState::Pressed ? 0.5f : 1.0f);
            return kInk;
        });
    if (p.glowStrength > 0)
        c.Paint(
            [&](float x, float y, float& cov)
            {
                // Glow fades from 2 pixels inside the body edge to 13 outside it.
                cov = p.glowStrength * (1.0f - Smoothstep(-2.0f, 13.0f, body(x, y, 0)));
                return p.glow;
            });
    // Gold rim.
    c.Paint(
        [&](float x, float y, float& cov)
        {
            cov = Coverage(body(x, y, 0));
            // The gradient parameter is 0 at the body's top edge and 1 at its bottom edge.
            return Mix(p.rimTop, p.rimBottom, (y - (cy - hh)) / (2 * hh));
        });
    // Face: gradient with a faint grain.
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // Inset 3 leaves a 3-pixel band of the rim visible around the face.
            cov = Coverage(body(x, y, 3));
            Colour face = Mix(p.fillTop, p.fillBottom, (y - (cy - hh)) / (2 * hh));
            return Shade(face, 0.9f + 0.1f * Fbm(x / 18.0f, y / 7.0f, 77, 4));
        });
    // Gloss on the upper half, or a pressed-in shadow.
    c.Paint(
        [&](float x, float y, float& cov)
        {
            float inside = Coverage(body(x, y, 3));
            if (state == ButtonState::Pressed)
            {
                // When pressed, a dark shade starts 3 pixels below the top edge and fades out over
                // 14 pixels, in place of the gloss.
                cov = inside * 0.45f * (1.0f - Smoothstep(0.0f, 14.0f, y - (cy - hh + 3)));
                return kInk;
            }
            // Gloss of at most 16%, fading from the top edge to 2 pixels below the centre.
            cov = inside * 0.16f * (1.0f - Smoothstep(cy - hh, cy + 2, y));
            return Hex(0xffffff);
        });
    // Inner hairline and diamonds at both ends.
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // |d| - 0.55 at inset 8 draws an outline about 1.1 pixels wide.
            cov = Coverage(std::fabs(body(x, y, 8)) - 0.55f) * 0.5f;
            return p.rimTop;
        });
    for (float side : {-1.0f, 1.0f})
        c.Paint(
            [&](float x, float y, float& cov)
            {
                // Diamonds sit 20 pixels in from each end of the body, on its possibly shifted
                // centre line.
                cov = Coverage(DiamondDistance(x, y, cx + side * (hw - 20), cy, 6.0f));
                return Mix(p.rimTop, p.rimBottom, 0.25f);
            });
    return ToImage(c, 21 + static_cast<int>(state), false);
}

Image PaintRoundButton(int size, Glyph glyph, ButtonState state)
{
    const Palette p = RoundButtonPalette(state);
    const float s = static_cast<float>(size);
    const float shift = state == ButtonState::Pressed ? 0.5f : 0.0f;
    // Rim thickness is 5% of size but never below 1.4: size 24 gives 1.4 and size 40 gives 2. The
    // radius leaves 1.5 pixels for the glow, and pressing shifts the disc down half a pixel.
    const float cx = s / 2, cy = s / 2 + shift, radius = s / 2 - 1.5f, rim = std::max(1.4f, s * 0.05f);

    Canvas c(size, size);
    if (p.glowStrength > 0)
        c.Paint(
            [&](float x, float y, float& cov)
            {
                // Glow fades from 1 pixel inside the circle to 2.5 outside it.
                cov = p.glowStrength * (1.0f - Smoothstep(-1.0f, 2.5f, CircleDistance(x, y, cx, cy, radius)));
                return p.glow;
            });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            cov = Coverage(CircleDistance(x, y, cx, cy, radius));
            // Rim and fill gradients both use the outer radius, so they share one vertical scale.
            return Mix(p.rimTop, p.rimBottom, (y - (cy - radius)) / (2 * radius));
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            cov = Coverage(CircleDistance(x, y, cx, cy, radius - rim));
            return Mix(p.fillTop, p.fillBottom, (y - (cy - radius)) / (2 * radius));
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // Gloss of at most 14%, fading out between the top of the circle and its centre.
            cov = Coverage(CircleDistance(x, y, cx, cy, radius - rim)) * 0.14f *
                  (1.0f - Smoothstep(cy - radius, cy, y));
            return Hex(0xffffff);
        });
    // Glyph with a dark bevel under it.
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // Evaluating the glyph at y - 1 draws this dark copy one pixel lower, beneath the
            // glyph painted next.
            cov = Coverage(GlyphDistance(glyph, x, y - 1.0f, cx, cy, s)) * 0.6f;
            return kInk;
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            cov = Coverage(GlyphDistance(glyph, x, y, cx, cy, s));
            return p.glyph;
        });
    return ToImage(c, 31 + static_cast<int>(state) * 3 + static_cast<int>(glyph), false);
}

Image PaintProgressTrack(int width, int height)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Canvas c(width, height);
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // Using half the height as radius makes a pill. The inner pill is one pixel smaller
            // everywhere, leaving a one-pixel rim.
            cov = Coverage(RoundedBoxDistance(x, y, w / 2, h / 2, w / 2, h / 2, h / 2));
            return Hex(0x4d4430);
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            cov = Coverage(RoundedBoxDistance(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, h / 2 - 1));
            return Mix(Hex(0x030407), Hex(0x151823), y / h);
        });
    return ToImage(c, 41, false);
}

Image PaintProgressFill(int width, int height, Fill fill)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Three colour stops per fill, with the middle stop at 45% of the height.
    const Colour top = fill == Fill::Blue ? Hex(0xa8e8ff) : Hex(0xfff0b8);
    const Colour mid = fill == Fill::Blue ? Hex(0x2f86e6) : Hex(0xdaa544);
    const Colour bottom = fill == Fill::Blue ? Hex(0x143f8c) : Hex(0x7f541a);
    Canvas c(width, height);
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // Same inset and radius as the track's inner pill.
            cov = Coverage(RoundedBoxDistance(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, h / 2 - 1));
            float t = y / h;
            Colour col = t < 0.45f ? Mix(top, mid, t / 0.45f) : Mix(mid, bottom, (t - 0.45f) / 0.55f);
            // The product of two sines across the width (9 and 2.5 periods) keeps the shimmer
            // between 0.8 and 1.0.
            float shimmer = 0.9f + 0.1f * std::sin(x / w * kPi * 18.0f) * std::sin(x / w * kPi * 5.0f);
            return Shade(col, shimmer);
        });
    return ToImage(c, fill == Fill::Blue ? 42 : 43, false);
}

Image PaintProgressFrame(int width, int height)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Canvas c(width, height);
    c.Paint(
        [&](float, float y, float& cov)
        {
            cov = 1;
            // Opaque ground under the frame.
            return Mix(Hex(0x10121b), Hex(0x05060a), y / h);
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // An outline about 1.2 pixels wide on a box inset 1.5 with corner radius 6.
            cov = Coverage(std::fabs(RoundedBoxDistance(x, y, w / 2, h / 2, w / 2 - 1.5f, h / 2 - 1.5f, 6)) -
                           0.6f);
            return Mix(kGoldLight, kGoldDark, y / h);
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // The inner bar uses the blue fill's three colours, but with the middle stop at half
            // height instead of 45%.
            cov = Coverage(RoundedBoxDistance(x, y, w / 2, h / 2, w / 2 - 5, h / 2 - 5, 4));
            float t = y / h;
            return t < 0.5f ? Mix(Hex(0xa8e8ff), Hex(0x2f86e6), t / 0.5f)
                            : Mix(Hex(0x2f86e6), Hex(0x143f8c), (t - 0.5f) / 0.5f);
        });
    return ToImage(c, 44, true);
}

Image PaintSlideIndicator(int width, int height, bool lit)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Canvas c(width, height);
    c.Paint(
        [&](float, float, float& cov)
        {
            cov = 1;
            return Hex(0x07080d);
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // A pill inset half a pixel on the opaque ground; lit selects the first colour ramp.
            cov = Coverage(RoundedBoxDistance(x, y, w / 2, h / 2, w / 2 - 0.5f, h / 2 - 0.5f, h / 2 - 0.5f));
            return lit ? Mix(Hex(0xffeab0), Hex(0xb98a36), y / h) : Mix(Hex(0x3a3f56), Hex(0x1c1f2c), y / h);
        });
    return ToImage(c, lit ? 45 : 46, true);
}

Image PaintPatchingBadge(int width, int height)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Canvas c(width, height);
    auto panel = [&](float x, float y, float inset)
    { return RoundedBoxDistance(x, y, w / 2, h / 2, w / 2 - 3 - inset, h / 2 - 3 - inset, 14 - inset); };
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // Shadow fades from 2 pixels inside the panel edge to 4 outside it.
            cov = 0.5f * (1.0f - Smoothstep(-2.0f, 4.0f, panel(x, y, 0)));
            return kInk;
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            cov = Coverage(panel(x, y, 0));
            return Mix(kGoldLight, kGoldDark, y / h);
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // Inset 2 leaves a two-pixel rim; the inner fill is 94% covered.
            cov = Coverage(panel(x, y, 2)) * 0.94f;
            return Mix(Hex(0x1b1f31), Hex(0x0a0c14), y / h);
        });
    // A rune wheel at the left and three lines of "text".
    const float rx = 45, ry = h / 2;
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // ring is a band 3.2 pixels wide at radius 24, and inner is a band 1.8 pixels wide at
            // radius 15.
            float ring = std::fabs(CircleDistance(x, y, rx, ry, 24)) - 1.6f;
            float inner = std::fabs(CircleDistance(x, y, rx, ry, 15)) - 0.9f;
            float a = std::atan2(y - ry, x - rx);
            float r = std::hypot(x - rx, y - ry);
            // |sin(3a)|·r is zero along three lines through the centre at 60° steps, which gives
            // six spokes. Near a line it is about three times the true distance, so the spokes
            // come out thinner than the 1 offset suggests.
            float spokes = (std::fabs(std::sin(a * 3.0f)) * r) - 1.0f;
            // Spokes are removed outside the annulus between the two rings.
            if (r < 15 || r > 24)
                spokes = 1e9f;
            cov = Coverage(std::min(std::min(ring, inner), spokes));
            return Hex(0xe8cd8a);
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            cov = Coverage(DiamondDistance(x, y, rx, ry, 6));
            return Hex(0x5fb6ff);
        });
    for (int line = 0; line < 3; ++line)
    {
        // Lines sit at y 27, 43 and 59 and start at x 88. The first is 150 long, thicker and
        // brighter; the others are 120 and 90.
        float ly = 27.0f + static_cast<float>(line) * 16.0f;
        float len = line == 0 ? 150.0f : (line == 1 ? 120.0f : 90.0f);
        c.Paint(
            [&](float x, float y, float& cov)
            {
                cov = Coverage(SegmentDistance(x, y, 88, ly, 88 + len, ly, line == 0 ? 3.0f : 2.0f)) *
                      (line == 0 ? 0.95f : 0.55f);
                return line == 0 ? kGoldLight : Hex(0xa9b0cc);
            });
    }
    return ToImage(c, 51, false);
}

Image PaintSliderImage(int width, int height)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Canvas c(width, height);
    // Seed 4321, so the scene differs from the background's.
    Landscape land{w, h, 4321};
    const float radius = 12;
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // The full-size box with radius 12 forms the border. The inner box, inset 2 with
            // radius 10, shows the landscape inside a two-pixel border.
            cov = Coverage(RoundedBoxDistance(x, y, w / 2, h / 2, w / 2, h / 2, radius));
            return Mix(kGoldLight, kGoldDark, y / h);
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            cov = Coverage(RoundedBoxDistance(x, y, w / 2, h / 2, w / 2 - 2, h / 2 - 2, radius - 2));
            return land.At(x, y);
        });
    // Caption band along the bottom.
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // Caption darkening ramps in from 0.68h to 0.8h, reaches at most 75% and is clipped to
            // the inner box.
            cov = Coverage(RoundedBoxDistance(x, y, w / 2, h / 2, w / 2 - 2, h / 2 - 2, radius - 2)) * 0.75f *
                  Smoothstep(h * 0.68f, h * 0.8f, y);
            return kInk;
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // Two bars, 34 and 20 pixels above the bottom edge.
            cov = Coverage(SegmentDistance(x, y, 24, h - 34, 200, h - 34, 3.0f)) * 0.95f;
            return kGoldLight;
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            cov = Coverage(SegmentDistance(x, y, 24, h - 20, 300, h - 20, 2.0f)) * 0.55f;
            return Hex(0xa9b0cc);
        });
    return ToImage(c, 52, false);
}

Image PaintAppIcon(int size)
{
    const float s = static_cast<float>(size);
    const float c0 = s / 2;
    Canvas c(size, size);
    auto plate = [&](float x, float y, float inset)
    { return RoundedBoxDistance(x, y, c0, c0, s * 0.46f - inset, s * 0.46f - inset, s * 0.2f - inset); };
    const float aa = s / 128.0f; // keeps edges soft by the same share at every size
    // The distance is divided only when aa exceeds 1, so icons up to 128 pixels keep plain edges,
    // while a 256-pixel icon gets edges twice as soft.
    auto cover = [&](float d) { return Coverage(d / std::max(aa, 1.0f)); };
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // Evaluating the plate at y - 0.015·s moves the shadow down by that much.
            cov = 0.55f * (1.0f - Smoothstep(-s * 0.02f, s * 0.04f, plate(x, y - s * 0.015f, 0)));
            return kInk;
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            cov = cover(plate(x, y, 0));
            return Mix(kGoldLight, kGoldDark, y / s);
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            cov = cover(plate(x, y, s * 0.035f));
            // A radial ramp centred at 0.8 of the centre height. The factor 1.6 brings the mix
            // parameter to 1 at a distance of 0.625·s.
            float r = std::hypot(x - c0, y - c0 * 0.8f) / s;
            return Mix(Hex(0x2d3458), Hex(0x0a0c16), r * 1.6f);
        });
    // The rune: a diamond with a stave through it and two branches.
    auto rune = [&](float x, float y)
    {
        // The diamond is an outline (|d| minus a thickness), crossed by a vertical stave 0.6·s
        // long and two slanted branches.
        float diamond = std::fabs(DiamondDistance(x, y, c0, c0, s * 0.27f)) - s * 0.028f;
        float stave = SegmentDistance(x, y, c0, c0 - s * 0.3f, c0, c0 + s * 0.3f, s * 0.032f);
        float left = SegmentDistance(x, y, c0, c0 - s * 0.02f, c0 - s * 0.12f, c0 - s * 0.14f, s * 0.026f);
        float right = SegmentDistance(x, y, c0, c0 + s * 0.1f, c0 + s * 0.12f, c0 - s * 0.02f, s * 0.026f);
        return std::min(std::min(diamond, stave), std::min(left, right));
    };
    c.Paint(
        [&](float x, float y, float& cov)
        {
            // Half-strength glow that fades out over 0.06·s outside the rune.
            cov = 0.5f * (1.0f - Smoothstep(0.0f, s * 0.06f, rune(x, y)));
            return Hex(0xffb14a);
        });
    c.Paint(
        [&](float x, float y, float& cov)
        {
            cov = cover(rune(x, y));
            return Mix(Hex(0xfff1c6), Hex(0xd2a552), y / s);
        });
    return ToImage(c, 61 + size, false);
}

} // namespace assetgen
