/*
 * Turns tile settings and a texture into textured quads for RmlUi, using ComputeTileExtent and
 * ComputeTileQuad for the geometry and converting vectors between the two libraries. Each Tile
 * keeps a cache of size and texture coordinates per render interface, held as a vector sorted by
 * interface pointer. CalculateDimensions must run for an element's interface first. Without an
 * entry, GetNaturalDimensions returns zero and GenerateGeometry emits nothing.
 */
#include "ui/bridge/DecoratorTiled.h"

#include "ui/bridge/TileGeometry.h"

#include <RmlUi/Core/Element.h>
#include <RmlUi/Core/ElementUtilities.h>
#include <RmlUi/Core/GeometryUtilities.h>
#include <algorithm>

namespace
{
TileVec2 ToTile(Rml::Vector2f v)
{
    return {v.x, v.y};
}

Rml::Vector2f ToRml(TileVec2 v)
{
    return {v.x, v.y};
}

// Any type other than Percentage is passed on as a length.
TileAlign ToTile(const Rml::Style::LengthPercentage& a)
{
    return {a.type == Rml::Style::LengthPercentage::Percentage ? TileAlignType::Percentage
                                                               : TileAlignType::Length,
            a.value};
}

// std::less gives a total order on unrelated pointers, which lower_bound and the sorted cache rely
// on.
bool KeyLess(const DecoratorTiled::TileData& entry, const Rml::RenderInterface* key)
{
    return std::less<const Rml::RenderInterface*>()(entry.render_interface, key);
}
} // namespace

DecoratorTiled::DecoratorTiled() = default;
DecoratorTiled::~DecoratorTiled() = default;

DecoratorTiled::Tile::Tile()
{
    // Until the instancer sets them, tiles align at a zero-pixel offset on both axes.
    align[0] = Rml::Style::LengthPercentage(Rml::Style::LengthPercentage::Length, 0.0f);
    align[1] = Rml::Style::LengthPercentage(Rml::Style::LengthPercentage::Length, 0.0f);
}

const DecoratorTiled::TileData* DecoratorTiled::Tile::Find(const Rml::RenderInterface* key) const
{
    const auto it = std::lower_bound(cache.begin(), cache.end(), key, KeyLess);
    if (it == cache.end() || it->render_interface != key)
        return nullptr;
    return &*it;
}

void DecoratorTiled::Tile::CalculateDimensions(Rml::Element* element, const Rml::Texture& texture) const
{
    const Rml::RenderInterface* key = element->GetRenderInterface();
    // lower_bound gives both the lookup and the insertion point that keeps the cache sorted.
    const auto it = std::lower_bound(cache.begin(), cache.end(), key, KeyLess);
    // An interface's entry is computed once and never refreshed for this tile.
    if (it != cache.end() && it->render_interface == key)
        return;

    const Rml::Vector2i dims = texture.GetDimensions(element->GetRenderInterface());
    const TileExtent extent = ComputeTileExtent({static_cast<float>(dims.x), static_cast<float>(dims.y)},
                                                ToTile(position), ToTile(size));
    TileData entry;
    entry.render_interface = key;
    entry.size = ToRml(extent.size);
    entry.texcoords[0] = ToRml(extent.t0);
    entry.texcoords[1] = ToRml(extent.t1);
    cache.insert(it, entry);
}

Rml::Vector2f DecoratorTiled::Tile::GetNaturalDimensions(Rml::Element* element) const
{
    const TileData* entry = Find(element->GetRenderInterface());
    if (entry == nullptr)
        return {0.0f, 0.0f};
    // Example: a dp ratio of 2 and a display_scale of 0.5 leave a 64 x 32 cached size unchanged.
    const float scale = Rml::ElementUtilities::GetDensityIndependentPixelRatio(element) * display_scale;
    return entry->size * scale;
}

void DecoratorTiled::Tile::GenerateGeometry(Rml::Vector<Rml::Vertex>& vertices, Rml::Vector<int>& indices,
                                            Rml::Element* element, Rml::Vector2f surface_origin,
                                            Rml::Vector2f surface_dimensions,
                                            Rml::Vector2f tile_dimensions) const
{
    // An empty or negative surface yields no geometry.
    if (surface_dimensions.x <= 0.0f || surface_dimensions.y <= 0.0f)
        return;

    const Rml::Style::ComputedValues& computed = element->GetComputedValues();
    Rml::Colourb colour = computed.image_color();
    // TileAlpha folds the element's opacity into the image colour's alpha.
    colour.alpha = TileAlpha(colour.alpha, computed.opacity());

    const TileData* entry = Find(element->GetRenderInterface());
    if (entry == nullptr)
        return;

    const auto quad =
        ComputeTileQuad(ToTile(surface_origin), ToTile(surface_dimensions), ToTile(tile_dimensions),
                        ToTile(entry->texcoords[0]), ToTile(entry->texcoords[1]), orientation, fit_mode,
                        ToTile(align[0]), ToTile(align[1]));
    // An empty result means there is nothing to draw for this fit and surface.
    if (!quad)
        return;

    // The vertex count before growing is the base index, so the new quad's indices refer to its
    // own four vertices.
    const int indexOffset = static_cast<int>(vertices.size());
    vertices.resize(vertices.size() + 4);
    indices.resize(indices.size() + 6);
    Rml::GeometryUtilities::GenerateQuad(&vertices[vertices.size() - 4], &indices[indices.size() - 6],
                                         ToRml(quad->position), ToRml(quad->size), colour,
                                         ToRml(quad->texTopLeft), ToRml(quad->texBottomRight), indexOffset);
}

void DecoratorTiled::ScaleTileDimensions(Rml::Vector2f& dimensions, float axis_value, int axis) const
{
    const int other = 1 - axis;
    float& a = axis == 0 ? dimensions.x : dimensions.y;
    float& b = other == 0 ? dimensions.x : dimensions.y;
    // Example: (100, 50) with axis 0 and axis_value 200 gives b = 200 / 100 * 50 = 100, so the
    // result is (200, 100).
    if (a != axis_value)
    {
        b = axis_value / a * b;
        a = axis_value;
    }
}
