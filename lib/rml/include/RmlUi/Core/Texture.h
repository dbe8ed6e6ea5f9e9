#pragma once
// An image file shared by every user of the same path, loaded lazily per render interface.

#include "RmlUi/Core/Types.h"

namespace Rml {

class TextureResource;

class Texture {
public:
    Texture() = default;

    // Refers to source joined with source_path (the file that names it) through the system
    // interface's JoinPath. An empty source makes an empty texture.
    void Set(const String& source, const String& source_path = "");
    const String& GetSource() const;

    // Loads through RenderInterface::LoadTexture on first use; 0 (and size 0x0) when that failed,
    // which is remembered until the textures are released.
    TextureHandle GetHandle(RenderInterface* render_interface) const;
    Vector2i GetDimensions(RenderInterface* render_interface) const;

    // True when the texture names a source.
    explicit operator bool() const { return resource_ != nullptr; }
    bool operator==(const Texture& other) const { return resource_ == other.resource_; }
    bool operator!=(const Texture& other) const { return resource_ != other.resource_; }

private:
    SharedPtr<TextureResource> resource_;
};

}  // namespace Rml
