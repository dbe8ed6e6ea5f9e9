// Paints the launcher's images and writes every generated file of the embedded tree
// (images, their PNG copy, the sprite atlas and the icons) under the directory given. The
// window title on the background is lettered with the font file given second.

#include "Artwork.h"
#include "Atlas.h"
#include "Encoders.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace assetgen;

namespace
{

// Set by main before Run; the background painter reads it when its spec is painted.
std::string g_titleFont;

// A generated image: its tree path, size, TGA depth and the function that paints it.
struct ImageSpec
{
    const char* path; // in the embedded tree
    int width, height, bitsPerPixel;
    // Called with the spec's width and height.
    std::function<Image(int, int)> paint;
};

std::vector<ImageSpec> ImageSpecs()
{
    // Builds a painter for one button state, so each state entry stays on one line.
    auto big = [](ButtonState s) { return [s](int w, int h) { return PaintBigButton(w, h, s); }; };
    // Round buttons are square and take a single size, so the height argument is ignored.
    auto round = [](Glyph g, ButtonState s)
    { return [g, s](int w, int) { return PaintRoundButton(w, g, s); }; };
    // The order of this list is the order images are written and the order of their frames in the
    // atlas.
    return {
        {"assets/img/bg_top.tga", 1034, 571, 24,
         [](int w, int h) { return PaintBackground(w, h, g_titleFont); }},
        {"assets/img/big_button-1.tga", 339, 125, 32, big(ButtonState::Hover)},
        {"assets/img/big_button-2.tga", 339, 125, 32, big(ButtonState::Pressed)},
        {"assets/img/big_button.tga", 339, 125, 32, big(ButtonState::Normal)},
        {"assets/img/big_button_disabled.tga", 339, 125, 32, big(ButtonState::Disabled)},
        {"assets/img/min-1.tga", 27, 27, 32, round(Glyph::Minimize, ButtonState::Hover)},
        {"assets/img/min-2.tga", 27, 27, 32, round(Glyph::Minimize, ButtonState::Pressed)},
        {"assets/img/min.tga", 27, 27, 32, round(Glyph::Minimize, ButtonState::Normal)},
        {"assets/img/patching.tga", 266, 87, 32, PaintPatchingBadge},
        {"assets/img/progress_empty.tga", 581, 8, 32, PaintProgressTrack},
        {"assets/img/progress_full.tga", 641, 22, 24, PaintProgressFrame},
        {"assets/img/progress_full_blue.tga", 581, 8, 32,
         [](int w, int h) { return PaintProgressFill(w, h, Fill::Blue); }},
        {"assets/img/progress_full_gold.tga", 581, 8, 32,
         [](int w, int h) { return PaintProgressFill(w, h, Fill::Gold); }},
        {"assets/img/settings-1.tga", 43, 43, 32, round(Glyph::Settings, ButtonState::Hover)},
        {"assets/img/settings-2.tga", 43, 43, 32, round(Glyph::Settings, ButtonState::Pressed)},
        {"assets/img/settings.tga", 43, 43, 32, round(Glyph::Settings, ButtonState::Normal)},
        {"assets/img/slide_dark.tga", 96, 6, 24,
         [](int w, int h) { return PaintSlideIndicator(w, h, false); }},
        {"assets/img/slide_light.tga", 96, 6, 24,
         [](int w, int h) { return PaintSlideIndicator(w, h, true); }},
        {"assets/img/slider_image.tga", 456, 206, 32, PaintSliderImage},
        {"assets/img/x-1.tga", 27, 27, 32, round(Glyph::Close, ButtonState::Hover)},
        {"assets/img/x-2.tga", 27, 27, 32, round(Glyph::Close, ButtonState::Pressed)},
        {"assets/img/x.tga", 27, 27, 32, round(Glyph::Close, ButtonState::Normal)},
    };
}

// Top-left corner of a frame in the atlas, and whether it is stored turned.
struct Placement
{
    int x, y;
    bool rotated;
};

// Where each image lies in the atlas (4 px apart); the wide and the long thin images are turned.
const std::map<std::string, Placement>& AtlasPlacements()
{
    // Keys must match the spec paths exactly, along with the PNG copy's path. Turned entries swap
    // their sides: progress_empty (581 by 8) at x 583 covers columns 583 to 590 and rows 4 to 584,
    // and the next frame starts 4 px later at 595.
    static const std::map<std::string, Placement> placements = {
        {"assets/img/bg_top.tga", {4, 4, true}},
        {"assets/img/progress_empty.tga", {583, 4, true}},
        {"assets/img/progress_full_blue.tga", {595, 4, true}},
        {"assets/img/progress_full_gold.tga", {607, 4, true}},
        {"assets/img/slide_dark.tga", {619, 4, true}},
        {"assets/img/slide_light.tga", {629, 4, true}},
        {"assets/img/big_button-1.tga", {653, 4, false}},
        {"assets/img/big_button-2.tga", {653, 133, false}},
        {"assets/img/big_button.tga", {653, 262, false}},
        {"assets/img/big_button_disabled.tga", {653, 391, false}},
        {"assets/img/patching.tga", {653, 520, false}},
        {"assets/img/slider_image.tga", {653, 611, true}},
        {"assets/img/settings-1.tga", {863, 611, false}},
        {"assets/img/settings-2.tga", {863, 658, false}},
        {"assets/img/settings.tga", {863, 705, false}},
        {"assets/img/min-1.tga", {910, 611, false}},
        {"assets/img/min-2.tga", {910, 642, false}},
        {"assets/img/min.tga", {910, 673, false}},
        {"assets/img/x-1.tga", {941, 611, false}},
        {"assets/img/x-2.tga", {941, 642, false}},
        {"assets/img/x.tga", {941, 673, false}},
        {"assets/img/progress_full.tga", {4, 1042, false}},
        {"assets/img/big_button-1.tga.png", {4, 1068, false}},
    };
    return placements;
}

void Run(const std::string& root)
{
    // images follows the order of specs, so index i of one belongs to index i of the other.
    const std::vector<ImageSpec> specs = ImageSpecs();
    std::vector<Image> images;
    images.reserve(specs.size());
    for (const ImageSpec& spec : specs)
    {
        // The image is kept so that it can be reused for the PNG copy and the atlas, not only
        // written as a TGA.
        images.push_back(spec.paint(spec.width, spec.height));
        WriteFile(root + "/" + spec.path, EncodeTga(images.back(), spec.bitsPerPixel));
    }
    // The PNG copy of the hover button.
    const Image* hoverButton = nullptr;
    // The pointer is taken only after every image is pushed, so no later growth of the vector can
    // move it.
    for (size_t i = 0; i < specs.size(); ++i)
        if (std::string(specs[i].path) == "assets/img/big_button-1.tga")
            hoverButton = &images[i];
    if (hoverButton == nullptr)
        throw std::runtime_error("no hover button image");
    // The PNG copy encodes the same pixels as the hover button's TGA.
    WriteFile(root + "/assets/img/big_button-1.tga.png", EncodePng(*hoverButton));

    // Sprite atlas: every image file of assets/img (the PNG copy too), in the tree's order.
    constexpr int atlasWidth = 1024, atlasHeight = 2048;
    std::vector<AtlasFrame> frames;
    // The frame keeps a pointer into images, so images must outlive every use of frames below.
    auto place = [&](const std::string& path, const Image* image)
    {
        auto it = AtlasPlacements().find(path);
        if (it == AtlasPlacements().end())
            throw std::runtime_error("no atlas place for " + path);
        frames.push_back(AtlasFrame{path, image, it->second.x, it->second.y, it->second.rotated});
    };
    for (size_t i = 0; i < specs.size(); ++i)
    {
        place(specs[i].path, &images[i]);
        // The PNG copy goes right after the hover button, keeping frames in the tree's order.
        if (&images[i] == hoverButton)
            place("assets/img/big_button-1.tga.png", hoverButton);
    }
    // ComposeAtlas throws if the placements overlap or leave the 1024 by 2048 atlas.
    Image atlas = ComposeAtlas(atlasWidth, atlasHeight, frames);
    WriteFile(root + "/sprite_atlas/atlas-0.tga", EncodeTga(atlas, 32));
    WriteFile(root + "/sprite_atlas/atlas-0.png", EncodePng(atlas));
    // The description names the TGA atlas as its image; the PNG atlas is written beside it with
    // the same pixels.
    WriteFile(root + "/sprite_atlas/atlas-0.json", AtlasJson(frames, "atlas-0.tga", atlasWidth, atlasHeight));
    WriteFile(root + "/sprite_atlas/atlas.tps",
              AtlasProject(frames, "atlas-0.json", "atlas-0.tga", atlasWidth, atlasHeight));

    // Icons.
    Image icon128 = PaintAppIcon(128);
    WriteFile(root + "/assets/icon/AppIcon.png", EncodePng(icon128));
    // ICO takes at most 256 px; this one holds a single 32 px image.
    WriteFile(root + "/assets/icon/AppIcon.ico", EncodeIco(PaintAppIcon(32)));
    // These two sizes become the ic07 and ic08 elements.
    WriteFile(root + "/assets/icon/AppIcon.icns", EncodeIcns({icon128, PaintAppIcon(256)}));
}

} // namespace

int main(int argc, char** argv)
{
    // Both the output directory and the title font are required.
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY TITLE_FONT\n", argv[0]);
        return 2;
    }
    // The font must be stored before Run, because the background painter reads it while the images
    // are painted.
    g_titleFont = argv[2];
    try
    {
        Run(argv[1]);
    }
    catch (const std::exception& e)
    {
        // Any failure, such as an unreadable font or a failed write, ends the run with exit code
        // 1; the usage error above returns 2.
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
