#pragma once
// Sprites declared by @spritesheet blocks of style sheets.

#include "RmlUi/Core/Texture.h"
#include "RmlUi/Core/Types.h"

namespace Rml {

struct Rectangle {
    float x = 0, y = 0, width = 0, height = 0;
    Vector2f Position() const { return {x, y}; }
    Vector2f Size() const { return {width, height}; }
};

struct Spritesheet {
    String name;
    String image_source;
    String definition_source;
    int definition_line_number = 0;
    // Factor from texture pixels to dp pixels: 1 / resolution.
    float display_scale = 1.f;
    Texture texture;
};

struct Sprite {
    Rectangle rectangle;
    const Spritesheet* sprite_sheet = nullptr;
};

}  // namespace Rml
