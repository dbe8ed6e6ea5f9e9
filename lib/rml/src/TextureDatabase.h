#pragma once
// The shared image files behind Rml::Texture: one resource per resolved path, one handle per
// render interface.

#include "RmlUi/Core/Types.h"

namespace Rml {

class TextureResource {
public:
    struct Entry {
        RenderInterface* render_interface;
        TextureHandle handle;
        Vector2i dimensions;
    };

    explicit TextureResource(String source) : source_(std::move(source)) {}
    ~TextureResource();
    TextureResource(const TextureResource&) = delete;
    TextureResource& operator=(const TextureResource&) = delete;

    const String& GetSource() const { return source_; }
    // Loads on first use for this render interface; a failure is kept as handle 0.
    const Entry& Load(RenderInterface* render_interface);
    // Releases the handle of one render interface (all for nullptr); the next use loads again.
    void Release(RenderInterface* render_interface);

private:
    String source_;
    Vector<Entry> entries_;
};

namespace TextureDatabase {
SharedPtr<TextureResource> Fetch(const String& path);
void ReleaseAll(RenderInterface* render_interface);
}  // namespace TextureDatabase

}  // namespace Rml
