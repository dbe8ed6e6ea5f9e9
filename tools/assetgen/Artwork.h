#pragma once

#include "Canvas.h"

#include <string>

namespace assetgen
{

// The launcher's images, painted procedurally in one look: night sky over dark mountains,
// charcoal panels, antique-gold rims, ember-red main button, blue and gold progress fills.

enum class ButtonState
{
    Normal,
    Hover,
    Pressed,
    Disabled,
};

enum class Glyph
{
    Minimize,
    Close,
    Settings,
};

enum class Fill
{
    Blue,
    Gold,
};

// bg_top, opaque; the title is lettered with the font file given.
Image PaintBackground(int width, int height, const std::string& titleFont);
Image PaintBigButton(int width, int height, ButtonState state);
Image PaintRoundButton(int size, Glyph glyph, ButtonState state);
Image PaintProgressTrack(int width, int height);
Image PaintProgressFill(int width, int height, Fill fill);
Image PaintProgressFrame(int width, int height);            // progress_full, opaque
Image PaintSlideIndicator(int width, int height, bool lit); // opaque
Image PaintPatchingBadge(int width, int height);
Image PaintSliderImage(int width, int height);
Image PaintAppIcon(int size);

} // namespace assetgen
