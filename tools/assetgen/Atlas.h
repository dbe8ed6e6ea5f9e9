#pragma once

#include "Canvas.h"

#include <string>
#include <vector>

namespace assetgen
{

// One image placed in the atlas. A turned frame is stored a quarter turn clockwise: source pixel
// (sx, sy) lands at (x + h - 1 - sy, y + sx), so it covers h columns and w rows.
struct AtlasFrame
{
    std::string name; // the image's path in the embedded tree
    const Image* image = nullptr;
    int x = 0, y = 0;
    bool rotated = false;

    int StoredWidth() const { return rotated ? image->height : image->width; }
    int StoredHeight() const { return rotated ? image->width : image->height; }
};

// Copies every frame into an atlas of the given size; throws when frames overlap or overflow.
Image ComposeAtlas(int width, int height, const std::vector<AtlasFrame>& frames);

// The atlas description: "frames" (array) and "meta", CRLF line ends.
std::string AtlasJson(const std::vector<AtlasFrame>& frames, const std::string& imageName, int width,
                      int height);

// The packing project file (XML) that lists the atlas settings and its sprites.
std::string AtlasProject(const std::vector<AtlasFrame>& frames, const std::string& dataName,
                         const std::string& imageName, int width, int height);

} // namespace assetgen
