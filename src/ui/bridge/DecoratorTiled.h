#pragma once

// A decorator whose image content is one or more tiles: a rectangle of a texture, fitted, aligned
// and oriented inside the element, each turned into one textured quad.

#include <RmlUi/Core/ComputedValues.h>
#include <RmlUi/Core/Decorator.h>
#include <RmlUi/Core/Texture.h>
#include <RmlUi/Core/Types.h>
#include <RmlUi/Core/Vertex.h>

namespace Rml
{
class Element;
class RenderInterface;
} // namespace Rml

class DecoratorTiled : public Rml::Decorator
{
public:
    DecoratorTiled();
    ~DecoratorTiled() override;

    // The index of each keyword in its list.
    enum TileOrientation : int32_t
    {
        ORIENTATION_NONE,
        FLIP_HORIZONTAL,
        FLIP_VERTICAL,
        ROTATE_180,
    };

    enum TileFitMode : int32_t
    {
        FILL,
        CONTAIN,
        COVER,
        SCALE_NONE,
        SCALE_DOWN,
    };

    struct TileData
    {
        const Rml::RenderInterface* render_interface = nullptr;
        Rml::Vector2f size;         // absolute size in texture pixels
        Rml::Vector2f texcoords[2]; // t0, t1 (t1 < t0 on a mirrored axis)
    };

    struct Tile
    {
        Tile();

        // Makes sure the cache has an entry for the element's render interface.
        void CalculateDimensions(Rml::Element* element, const Rml::Texture& texture) const;
        // The natural size for this element: the cached size in density-independent pixels.
        Rml::Vector2f GetNaturalDimensions(Rml::Element* element) const;
        // Appends one quad covering the fitted tile inside (origin, surface).
        void GenerateGeometry(Rml::Vector<Rml::Vertex>& vertices, Rml::Vector<int>& indices,
                              Rml::Element* element, Rml::Vector2f surface_origin,
                              Rml::Vector2f surface_dimensions, Rml::Vector2f tile_dimensions) const;

        int32_t texture_index = -1;
        float display_scale = 1.0f;
        Rml::Vector2f position;
        Rml::Vector2f size;
        mutable Rml::Vector<TileData> cache; // sorted by render interface
        TileOrientation orientation = ORIENTATION_NONE;
        TileFitMode fit_mode = FILL;
        Rml::Style::LengthPercentage align[2];

    private:
        const TileData* Find(const Rml::RenderInterface* key) const;
    };

    // Scales `dimensions` so that the given axis becomes `axis_value`, keeping the aspect ratio.
    void ScaleTileDimensions(Rml::Vector2f& dimensions, float axis_value, int axis) const;
};
