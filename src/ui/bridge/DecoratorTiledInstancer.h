#pragma once

// Registers the style properties of each tile of a tiled decorator and reads them back, with
// their textures, when a decorator is instanced.

#include "ui/bridge/DecoratorTiled.h"

#include <RmlUi/Core/DecoratorInstancer.h>
#include <RmlUi/Core/ID.h>

namespace Rml
{
class PropertyDictionary;
class DecoratorInstancerInterface;
} // namespace Rml

class DecoratorTiledInstancer : public Rml::DecoratorInstancer
{
public:
    explicit DecoratorTiledInstancer(size_t num_tiles);
    ~DecoratorTiledInstancer() override;

protected:
    struct TilePropertyIds
    {
        Rml::PropertyId src = Rml::PropertyId::Invalid;
        Rml::PropertyId fit = Rml::PropertyId::Invalid;
        Rml::PropertyId align_x = Rml::PropertyId::Invalid;
        Rml::PropertyId align_y = Rml::PropertyId::Invalid;
        Rml::PropertyId orientation = Rml::PropertyId::Invalid;
    };

    // "<name>-src", and with fit modes "-fit", "-align-x", "-align-y"; "-orientation"; and the
    // fall-through shorthand <name> over them (orientation before fit).
    void RegisterTileProperty(const Rml::String& name, bool register_fit_modes = false);

    // Fills `count` tiles and textures from a resolved declaration; false when an image file gives
    // no texture.
    bool GetTileProperties(DecoratorTiled::Tile* tiles, Rml::Texture* textures, size_t num_tiles_and_textures,
                           const Rml::PropertyDictionary& properties,
                           const Rml::DecoratorInstancerInterface& instancer_interface) const;

private:
    Rml::Vector<TilePropertyIds> tile_property_ids;
};
