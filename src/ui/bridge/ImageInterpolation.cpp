/*
 * Implements a decorator that draws one tile of a source image and tells the render interface how
 * to blend towards a destination image. The instancer reads the source tile and the "dst-image"
 * name and builds the decorator, whose Initialise registers both textures. For each element,
 * GenerateElementData builds the tile's geometry and a texture-coordinate matrix from any sprite
 * matrices. RenderElement draws that geometry, wrapping it in SetInterpolationState calls while
 * "image-interpolation" is above 0 on a DefaultRenderInterface.
 */
#include "ui/bridge/ImageInterpolation.h"

#include "resources/SpriteObject.h"
#include "ui/bridge/DefaultRenderInterface.h"
#include "ui/bridge/MatrixMath.h"

#include <RmlUi/Core/Box.h>
#include <RmlUi/Core/Element.h>
#include <RmlUi/Core/Math.h>
#include <RmlUi/Core/Property.h>
#include <RmlUi/Core/PropertyDefinition.h>
#include <RmlUi/Core/PropertyDictionary.h>
#include <RmlUi/Core/StyleSheetSpecification.h>

namespace
{
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The sprite matrix behind a texture handle of the launcher's render interface, or null.
const float* SpriteMatrix(Rml::TextureHandle handle)
{
    // Handle 0 and records without a sprite both give null, which the caller treats as the
    // identity.
    if (handle == 0)
        return nullptr;
    const auto* data = reinterpret_cast<const TextureHandleData*>(handle);
    return data->sprite ? data->sprite->uvMatrix : nullptr;
}
} // namespace

ImageInterpolation::ImageInterpolation(Rml::PropertyId id) : interpolation_id(id) {}

ImageInterpolation::~ImageInterpolation() = default;

bool ImageInterpolation::Initialise(const Tile& source_tile, const Rml::Texture& src_texture,
                                    const Rml::Texture& dst_texture)
{
    // AddTexture returns -1 on failure, and either failure makes the decorator unusable.
    tile = source_tile;
    tile.texture_index = AddTexture(src_texture);
    if (tile.texture_index == -1)
        return false;
    dst_texture_index = AddTexture(dst_texture);
    return dst_texture_index != -1;
}

Rml::DecoratorDataHandle ImageInterpolation::GenerateElementData(Rml::Element* element) const
{
    const Rml::Texture* src = GetTexture(tile.texture_index);
    const Rml::Texture* dst = GetTexture(dst_texture_index);
    Rml::RenderInterface* ri = element->GetRenderInterface();

    // Only this program's render interface hands out handle records; a source or destination
    // from a sprite brings its texture-coordinate matrix.
    const float* s = nullptr;
    const float* d = nullptr;
    if (dynamic_cast<DefaultRenderInterface*>(ri) != nullptr)
    {
        s = src != nullptr ? SpriteMatrix(src->GetHandle(ri)) : nullptr;
        d = dst != nullptr ? SpriteMatrix(dst->GetHandle(ri)) : nullptr;
    }

    auto* data = new ImageInterpolationData;
    // Both matrices: the inverse of the source matrix times the destination matrix. Only source:
    // its inverse. Only destination: its matrix. Neither: the identity.
    if (s != nullptr && d != nullptr)
    {
        float inverse[16];
        InverseMat4(inverse, s);
        MultiplyMat4(data->matrix, inverse, d);
    }
    else if (s != nullptr)
        InverseMat4(data->matrix, s);
    else if (d != nullptr)
        CopyMat4(data->matrix, d);
    else
        CopyMat4(data->matrix, kIdentity);

    data->geometry_count = 1;
    data->geometry = new Rml::Geometry[1]{Rml::Geometry(element)};
    data->geometry[0].SetTexture(src);

    // Dimensions are taken from the source texture only when it exists. The geometry spans the
    // padding box from the origin; RenderElement adds the element's offset.
    if (src != nullptr)
        tile.CalculateDimensions(element, *src);
    const Rml::Vector2f natural = tile.GetNaturalDimensions(element);
    const Rml::Vector2f size = element->GetBox().GetSize(Rml::Box::PADDING);
    tile.GenerateGeometry(data->geometry[0].GetVertices(), data->geometry[0].GetIndices(), element,
                          Rml::Vector2f(0.0f, 0.0f), size, natural);
    return reinterpret_cast<Rml::DecoratorDataHandle>(data);
}

void ImageInterpolation::ReleaseElementData(Rml::DecoratorDataHandle element_data) const
{
    auto* data = reinterpret_cast<ImageInterpolationData*>(element_data);
    if (data == nullptr)
        return;
    delete[] data->geometry;
    delete data;
}

void ImageInterpolation::RenderElement(Rml::Element* element, Rml::DecoratorDataHandle element_data) const
{
    auto* data = reinterpret_cast<ImageInterpolationData*>(element_data);
    if (data == nullptr)
        return;
    // Rounded to whole pixels before drawing.
    const Rml::Vector2f offset = Rml::Math::Round(element->GetAbsoluteOffset(Rml::Box::PADDING));

    const Rml::Property* property = element->GetProperty(interpolation_id);
    if (property == nullptr)
    {
        data->geometry[0].Render(offset);
        return;
    }
    // Clamped to [0, 1], with NaN sent to 1 because both tests are written negated. Examples: 1.7
    // becomes 1, -0.3 becomes 0, and NaN becomes 1.
    float v = property->Get<float>();
    if (!(v < 1.0f))
        v = 1.0f;
    if (!(v > 0.0f))
        v = 0.0f;
    auto* ri = dynamic_cast<DefaultRenderInterface*>(element->GetRenderInterface());
    // At 0, or on any other render interface, the source is drawn plainly with no interpolation
    // calls.
    if (v == 0.0f || ri == nullptr)
    {
        data->geometry[0].Render(offset);
        return;
    }
    const Rml::Texture* dst = GetTexture(dst_texture_index);
    const Rml::TextureHandle destination = dst != nullptr ? dst->GetHandle(ri) : 0;
    ri->SetInterpolationState(true, v, destination, data->matrix);
    data->geometry[0].Render(offset);
    // Switches the state off straight after the draw, so later draws are not blended.
    ri->SetInterpolationState(false, 0.0f, 0, nullptr);
}

ImageInterpolationInstancer::ImageInterpolationInstancer() : DecoratorTiledInstancer(2)
{
    interpolation_id = Rml::StyleSheetSpecification::GetPropertyId("image-interpolation");
    RegisterTileProperty("src-image", true);
    // The destination is a plain string property; InstanceDecorator resolves it to a texture.
    dst_image_id = RegisterProperty("dst-image", "").AddParser("string").GetId();
    RegisterShorthand("decorator", "src-image, dst-image", Rml::ShorthandType::RecursiveCommaSeparated);
}

ImageInterpolationInstancer::~ImageInterpolationInstancer() = default;

Rml::SharedPtr<Rml::Decorator>
ImageInterpolationInstancer::InstanceDecorator(const Rml::String&, const Rml::PropertyDictionary& properties,
                                               const Rml::DecoratorInstancerInterface& instancer_interface)
{
    DecoratorTiled::Tile tile;
    Rml::Texture texture;
    if (!GetTileProperties(&tile, &texture, 1, properties, instancer_interface))
        return nullptr;

    // A missing property gives an empty name, which is passed to GetTexture like any other.
    const Rml::Property* dst_property = properties.GetProperty(dst_image_id);
    const Rml::String dst_name = dst_property != nullptr ? dst_property->Get<Rml::String>() : Rml::String();
    const Rml::Texture dst_texture = instancer_interface.GetTexture(dst_name);

    auto decorator = std::make_shared<ImageInterpolation>(interpolation_id);
    if (decorator->Initialise(tile, texture, dst_texture))
        return decorator;
    return nullptr;
}
