#pragma once

#include "core/StringCipher.h"
#include "resources/SpriteObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The sprites of every atlas loaded so far, found by the XXH3-64 key of their names.
// Owner thread only: it goes through the resource manager.
class SpriteRegistry
{
public:
    // Reads an atlas description (JSON) and registers one sprite per frame. True when the file
    // was read and the atlas image obtained (an image without a texture counts).
    bool LoadAtlas(const std::string& path);
    // The registered sprite, else a whole-image sprite of the image at name, else empty.
    std::shared_ptr<SpriteObject> FindSprite(const std::string& name);
    // Empties the atlas names, then the sprites.
    void Clear();

    std::size_t SpriteCount() const { return spriteMap.size(); }
    const std::vector<ScrambledString>& AtlasNames() const { return atlasNames; }

private:
    std::unordered_map<uint64_t, std::shared_ptr<SpriteObject>> spriteMap;
    std::vector<ScrambledString> atlasNames;
};
