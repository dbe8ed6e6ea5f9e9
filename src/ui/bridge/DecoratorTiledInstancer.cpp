/*
 * Registers, per tile, a group of decorator properties plus a shorthand, and records their ids in
 * registration order. GetTileProperties later reads those ids back into the caller's tile and
 * texture arrays, pairing registration i with tile i. Only as many tiles are read as both the
 * arrays and the registrations cover. A tile with no source, or with "auto", keeps its defaults. A
 * source that names a sprite takes its rectangle, scale and sheet texture. Any other source loads
 * a texture, reusing the last one when the name repeats.
 */
#include "ui/bridge/DecoratorTiledInstancer.h"

#include <RmlUi/Core/Log.h>
#include <RmlUi/Core/Property.h>
#include <RmlUi/Core/PropertyDefinition.h>
#include <RmlUi/Core/PropertyDictionary.h>
#include <RmlUi/Core/Spritesheet.h>
#include <RmlUi/Core/StringUtilities.h>

DecoratorTiledInstancer::DecoratorTiledInstancer(size_t num_tiles)
{
    // Only reserves space; the count of tiles comes from RegisterTileProperty calls.
    tile_property_ids.reserve(num_tiles);
}

DecoratorTiledInstancer::~DecoratorTiledInstancer() = default;

void DecoratorTiledInstancer::RegisterTileProperty(const Rml::String& name, bool register_fit_modes)
{
    TilePropertyIds ids;
    // Example: name "image" registers "image-src", whose default is the empty string.
    ids.src = RegisterProperty(Rml::CreateString(32, "%s-src", name.c_str()), "").AddParser("string").GetId();

    Rml::String additional;
    // Without fit modes, GetTileProperties reads fit and alignment only when ids.fit is not
    // Invalid.
    if (register_fit_modes)
    {
        const Rml::String fit = Rml::CreateString(32, "%s-fit", name.c_str());
        // The keyword order matches TileFitMode, so a parsed keyword index casts straight to the
        // enum.
        ids.fit = RegisterProperty(fit, "fill")
                      .AddParser("keyword", "fill, contain, cover, scale-none, scale-down")
                      .GetId();

        const Rml::String alignX = Rml::CreateString(32, "%s-align-x", name.c_str());
        // Keywords are tried before lengths; their indices 0, 1 and 2 become 0%, 50% and 100% when
        // read.
        ids.align_x = RegisterProperty(alignX, "center")
                          .AddParser("keyword", "left, center, right")
                          .AddParser("length_percent")
                          .GetId();

        const Rml::String alignY = Rml::CreateString(32, "%s-align-y", name.c_str());
        ids.align_y = RegisterProperty(alignY, "center")
                          .AddParser("keyword", "top, center, bottom")
                          .AddParser("length_percent")
                          .GetId();
        additional = ", " + fit + ", " + alignX + ", " + alignY;
    }

    // The keyword order matches TileOrientation for the same direct cast.
    ids.orientation = RegisterProperty(Rml::CreateString(32, "%s-orientation", name.c_str()), "none")
                          .AddParser("keyword", "none, flip-horizontal, flip-vertical, rotate-180")
                          .GetId();

    // The shorthand lists src, then orientation, then fit and both alignments; with FallThrough,
    // RmlUi gives each value to the first listed property that parses it.
    const Rml::String list = Rml::CreateString(32, "%s-src", name.c_str()) + ", " +
                             Rml::CreateString(32, "%s-orientation", name.c_str()) + additional;
    RegisterShorthand(name, list, Rml::ShorthandType::FallThrough);

    // The position in tile_property_ids is the tile index GetTileProperties fills.
    tile_property_ids.push_back(ids);
}

bool DecoratorTiledInstancer::GetTileProperties(
    DecoratorTiled::Tile* tiles, Rml::Texture* textures, size_t num_tiles_and_textures,
    const Rml::PropertyDictionary& properties,
    const Rml::DecoratorInstancerInterface& instancer_interface) const
{
    // A one-entry cache: only the most recent non-sprite name is reused, and only when it comes up
    // again.
    Rml::String previous_texture_name;
    Rml::Texture previous_texture;

    // Extra registrations or extra tiles beyond the smaller count are left untouched.
    const size_t count = std::min(num_tiles_and_textures, tile_property_ids.size());
    for (size_t i = 0; i < count; ++i)
    {
        const TilePropertyIds& ids = tile_property_ids[i];
        DecoratorTiled::Tile& tile = tiles[i];
        Rml::Texture& texture = textures[i];

        const Rml::Property* src = properties.GetProperty(ids.src);
        const Rml::String texture_name = src != nullptr ? src->Get<Rml::String>() : Rml::String();
        // Skipped tiles keep their previous tile settings and texture.
        if (texture_name.empty() || texture_name == "auto")
            continue;

        // A sprite of that name wins over a texture file of the same name, and it does not update
        // the texture cache.
        if (const Rml::Sprite* sprite = instancer_interface.GetSprite(texture_name))
        {
            tile.position = {sprite->rectangle.x, sprite->rectangle.y};
            tile.size = {sprite->rectangle.width, sprite->rectangle.height};
            tile.display_scale = sprite->sprite_sheet->display_scale;
            texture = sprite->sprite_sheet->texture;
        }
        else
        {
            if (texture_name == previous_texture_name)
            {
                texture = previous_texture;
            }
            else
            {
                texture = instancer_interface.GetTexture(texture_name);
                // The first texture that fails to load stops the loop; earlier tiles are already
                // filled in.
                if (!texture)
                    return false;
                previous_texture_name = texture_name;
                previous_texture = texture;
            }
        }

        if (ids.fit != Rml::PropertyId::Invalid)
        {
            if (const Rml::Property* fit = properties.GetProperty(ids.fit))
                tile.fit_mode = static_cast<DecoratorTiled::TileFitMode>(fit->Get<int>());

            const Rml::PropertyId align_ids[2] = {ids.align_x, ids.align_y};
            for (int axis = 0; axis < 2; ++axis)
            {
                const Rml::Property* property = properties.GetProperty(align_ids[axis]);
                if (property == nullptr)
                    continue;
                Rml::Style::LengthPercentage& align = tile.align[axis];
                // Example: "right" has keyword index 2, giving 100%.
                if (property->unit == Rml::Property::KEYWORD)
                {
                    switch (property->Get<int>())
                    {
                    case 0:
                        align = Rml::Style::LengthPercentage(Rml::Style::LengthPercentage::Percentage, 0.0f);
                        break;
                    case 1:
                        align = Rml::Style::LengthPercentage(Rml::Style::LengthPercentage::Percentage, 50.0f);
                        break;
                    case 2:
                        align =
                            Rml::Style::LengthPercentage(Rml::Style::LengthPercentage::Percentage, 100.0f);
                        break;
                    // Any other keyword index leaves the alignment as it was.
                    default:
                        break;
                    }
                }
                else if (property->unit == Rml::Property::PERCENT)
                {
                    align = Rml::Style::LengthPercentage(Rml::Style::LengthPercentage::Percentage,
                                                         property->Get<float>());
                }
                else if (property->unit == Rml::Property::PX)
                {
                    align = Rml::Style::LengthPercentage(Rml::Style::LengthPercentage::Length,
                                                         property->Get<float>());
                }
                else
                {
                    // Any other unit is logged and the alignment is left unchanged.
                    Rml::Log::Message(Rml::Log::LT_WARNING,
                                      "Decorator alignment value is '%s' which uses an unsupported unit (use "
                                      "px, %%, or keyword)",
                                      property->ToString().c_str());
                }
            }
        }

        // Orientation is registered for every tile, so this is read even when fit modes are not.
        if (ids.orientation != Rml::PropertyId::Invalid)
            if (const Rml::Property* orientation = properties.GetProperty(ids.orientation))
                tile.orientation = static_cast<DecoratorTiled::TileOrientation>(orientation->Get<int>());
    }
    // True also when every tile was skipped.
    return true;
}
