// The built-in "image" decorator: one image file or sprite over the padding box, with
// orientation, fit mode and alignment.

#include <algorithm>
#include <cmath>

#include "ElementDecoration.h"
#include "RmlUi/Core/ComputedValues.h"
#include "RmlUi/Core/Decorator.h"
#include "RmlUi/Core/DecoratorInstancer.h"
#include "RmlUi/Core/Element.h"
#include "RmlUi/Core/ElementUtilities.h"
#include "RmlUi/Core/Geometry.h"
#include "RmlUi/Core/GeometryUtilities.h"
#include "RmlUi/Core/Log.h"
#include "RmlUi/Core/Math.h"
#include "RmlUi/Core/TileGeometry.h"

namespace Rml {

namespace {

// The values after Fill follow it in order, so casting a Fit to int gives the fit code
// ComputeTileQuad expects. The instancer maps the five image-fit keywords onto them by index.
enum class Fit { Fill = TILE_FIT_FILL, Contain, Cover, ScaleNone, ScaleDown };

class DecoratorImage final : public Decorator {
public:
    struct Settings {
        Vector2f position{0, 0};
        Vector2f size{0, 0};  // all zero with position: the whole texture
        // Multiplies the tile size. Sprites take it from their sheet; plain images keep 1.
        float display_scale = 1.f;
        // The image-orientation keyword index: none, flip-horizontal, flip-vertical and rotate-180
        // map to 0 through 3.
        int orientation = 0;
        Fit fit = Fit::Fill;
        // Horizontal alignment first, then vertical. 50% centres the image on each axis.
        Style::LengthPercentage align[2] = {{Style::LengthPercentage::Percentage, 50},
                                            {Style::LengthPercentage::Percentage, 50}};
    };

    // Fails when the texture is invalid, because AddTexture then returns -1. The instancer drops
    // the decorator in that case.
    bool Initialise(const Settings& settings, const Texture& texture) {
        settings_ = settings;
        texture_index_ = AddTexture(texture);
        return texture_index_ >= 0;
    }

    // Builds one textured quad per element and hands out the owned Geometry as the handle, which
    // ReleaseElementData deletes.
    DecoratorDataHandle GenerateElementData(Element* element) const override {
        const Texture* texture = GetTexture(texture_index_);
        RenderInterface* ri = element->GetRenderInterface();
        // Dimensions come through the render interface, so a texture that has not loaded, or
        // cannot load, gives zero here.
        const Vector2f dims = texture ? Vector2f(texture->GetDimensions(ri)) : Vector2f(0, 0);
        auto* geometry = new Geometry(element);
        geometry->SetTexture(texture);
        // With no usable size the handle still holds an empty geometry, so RenderElement and
        // ReleaseElementData need no special case.
        if (dims.x <= 0 || dims.y <= 0) return reinterpret_cast<DecoratorDataHandle>(geometry);

        const TileExtent extent = ComputeTileExtent(dims, settings_.position, settings_.size);
        // Tile size on screen is the sprite or texture region times the density-independent pixel
        // ratio times the display scale. For example, a 64 by 32 sprite from a "2x" sheet at ratio
        // 1 gives 32 by 16.
        const Vector2f tile =
            extent.size * (ElementUtilities::GetDensityIndependentPixelRatio(element) * settings_.display_scale);
        const Vector2f surface = element->GetBox().GetSize(Box::PADDING);
        // The quad is placed inside the padding box with origin (0, 0); the element's offset is
        // added at render time.
        const auto quad = ComputeTileQuad(Vector2f(0, 0), surface, tile, extent.t0, extent.t1, settings_.orientation,
                                          static_cast<int>(settings_.fit), settings_.align);
        // When ComputeTileQuad yields nothing, the geometry is left empty.
        if (!quad) return reinterpret_cast<DecoratorDataHandle>(geometry);

        const auto& computed = element->GetComputedValues();
        Colourb colour = computed.image_color();
        // Opacity scales the alpha of the image colour: alpha 200 at opacity 0.5 becomes 100.
        colour.alpha = static_cast<unsigned char>(float(colour.alpha) * computed.opacity());

        auto& vertices = geometry->GetVertices();
        auto& indices = geometry->GetIndices();
        vertices.resize(4);
        indices.resize(6);
        // The four vertices and six indices form the two triangles of the quad.
        GeometryUtilities::GenerateQuad(vertices.data(), indices.data(), quad->position, quad->size, colour,
                                        quad->tex_top_left, quad->tex_bottom_right, 0);
        return reinterpret_cast<DecoratorDataHandle>(geometry);
    }

    void ReleaseElementData(DecoratorDataHandle element_data) const override {
        delete reinterpret_cast<Geometry*>(element_data);
    }

    // Renders at the element's absolute padding-box offset, rounded to whole pixels, which matches
    // the (0, 0) origin the quad was built with.
    void RenderElement(Element* element, DecoratorDataHandle element_data) const override {
        auto* geometry = reinterpret_cast<Geometry*>(element_data);
        if (geometry) geometry->Render(Math::Round(element->GetAbsoluteOffset(Box::PADDING)));
    }

private:
    Settings settings_;
    int texture_index_ = -1;
};

// Reads the image-* properties into Settings and creates one DecoratorImage per decorator
// declaration.
class DecoratorImageInstancer final : public DecoratorInstancer {
public:
    DecoratorImageInstancer() {
        // The empty default source means a declaration without image-src produces no decorator.
        src_ = RegisterProperty("image-src", "").AddParser("string").GetId();
        orientation_ = RegisterProperty("image-orientation", "none")
                           .AddParser("keyword", "none, flip-horizontal, flip-vertical, rotate-180")
                           .GetId();
        fit_ = RegisterProperty("image-fit", "fill")
                   .AddParser("keyword", "fill, contain, cover, scale-none, scale-down")
                   .GetId();
        // Keywords and lengths share one property; a keyword's index picks 0%, 50% or 100%.
        align_x_ = RegisterProperty("image-align-x", "center")
                       .AddParser("keyword", "left, center, right")
                       .AddParser("length_percent")
                       .GetId();
        align_y_ = RegisterProperty("image-align-y", "center")
                       .AddParser("keyword", "top, center, bottom")
                       .AddParser("length_percent")
                       .GetId();
        // The decorator shorthand assigns its values to these five properties, in this order.
        RegisterShorthand("decorator", "image-src, image-orientation, image-fit, image-align-x, image-align-y",
                          ShorthandType::FallThrough);
    }

    SharedPtr<Decorator> InstanceDecorator(const String&, const PropertyDictionary& properties,
                                           const DecoratorInstancerInterface& instancer_interface) override {
        DecoratorImage::Settings settings;
        const Property* src = properties.GetProperty(src_);
        const String source = src ? src->Get<String>() : String();
        // "auto" and an empty source both mean no image, so no decorator is created.
        if (source.empty() || source == "auto") return nullptr;

        Texture texture;
        // A sprite name is tried first. A source that matches a registered sprite uses that region
        // of its sheet; only otherwise is it loaded as a file.
        if (const Sprite* sprite = instancer_interface.GetSprite(source)) {
            settings.position = sprite->rectangle.Position();
            settings.size = sprite->rectangle.Size();
            settings.display_scale = sprite->sprite_sheet->display_scale;
            texture = sprite->sprite_sheet->texture;
        } else {
            texture = instancer_interface.GetTexture(source);
        }
        if (const Property* p = properties.GetProperty(orientation_)) settings.orientation = p->Get<int>();
        // The keyword index is clamped to the five Fit values.
        if (const Property* p = properties.GetProperty(fit_)) settings.fit = Fit(std::clamp(p->Get<int>(), 0, 4));
        const PropertyId align_ids[2] = {align_x_, align_y_};
        for (int axis = 0; axis < 2; ++axis) {
            const Property* p = properties.GetProperty(align_ids[axis]);
            if (!p) continue;
            auto& align = settings.align[axis];
            if (p->unit == Property::KEYWORD) {
                const int index = p->Get<int>();
                // left/top, center and right/bottom map to 0%, 50% and 100%.
                if (index >= 0 && index <= 2) align = {Style::LengthPercentage::Percentage, 50.f * float(index)};
            } else if (p->unit == Property::PERCENT) {
                align = {Style::LengthPercentage::Percentage, p->Get<float>()};
            } else if (p->unit == Property::PX) {
                // Pixel values align by absolute length rather than by a fraction of the free
                // space.
                align = {Style::LengthPercentage::Length, p->Get<float>()};
            } else {
                // The axis keeps its centred default.
                Log::Message(
                    Log::LT_WARNING,
                    "Decorator alignment value is '%s' which uses an unsupported unit (use px, %%, or keyword)",
                    p->ToString().c_str());
            }
        }
        auto decorator = MakeShared<DecoratorImage>();
        // Returns nullptr when the texture was rejected.
        if (!decorator->Initialise(settings, texture)) return nullptr;
        return decorator;
    }

private:
    PropertyId src_, orientation_, fit_, align_x_, align_y_;
};

}  // namespace

// One instancer for the program's lifetime, created on the first call. It is also the fallback for
// the "image" name.
DecoratorInstancer* GetImageDecoratorInstancer() {
    static DecoratorImageInstancer instancer;
    return &instancer;
}

// True only for decorators of the DecoratorImage type.
bool IsImageDecorator(const Decorator* decorator) { return dynamic_cast<const DecoratorImage*>(decorator) != nullptr; }

}  // namespace Rml
