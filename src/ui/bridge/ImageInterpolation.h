#pragma once

// The decorator "image-interpolator": a source image over the element's padding box, and a
// destination image towards which a render interface may blend while the element's number
// property "image-interpolation" is above 0.

#include "ui/bridge/DecoratorTiled.h"
#include "ui/bridge/DecoratorTiledInstancer.h"

#include <RmlUi/Core/Geometry.h>
#include <RmlUi/Core/ID.h>

struct ImageInterpolationData
{
    int32_t geometry_count = 1;
    Rml::Geometry* geometry = nullptr; // owned array of geometry_count
    float matrix[16];                  // source to destination texture coordinates, column-major
};

class ImageInterpolation : public DecoratorTiled
{
public:
    explicit ImageInterpolation(Rml::PropertyId interpolation_id);
    ~ImageInterpolation() override;

    bool Initialise(const Tile& tile, const Rml::Texture& src_texture, const Rml::Texture& dst_texture);

    Rml::DecoratorDataHandle GenerateElementData(Rml::Element* element) const override;
    void ReleaseElementData(Rml::DecoratorDataHandle element_data) const override;
    void RenderElement(Rml::Element* element, Rml::DecoratorDataHandle element_data) const override;

private:
    int32_t dst_texture_index = -1;
    Tile tile;
    Rml::PropertyId interpolation_id;
};

class ImageInterpolationInstancer : public DecoratorTiledInstancer
{
public:
    // Needs the property "image-interpolation" registered first.
    ImageInterpolationInstancer();
    ~ImageInterpolationInstancer() override;

    Rml::SharedPtr<Rml::Decorator>
    InstanceDecorator(const Rml::String& name, const Rml::PropertyDictionary& properties,
                      const Rml::DecoratorInstancerInterface& instancer_interface) override;

private:
    Rml::PropertyId interpolation_id;
    Rml::PropertyId dst_image_id;
};
