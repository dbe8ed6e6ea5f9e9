/*
 * Holds a mesh's vertex and index buffers and draws them through the host element's render
 * interface, or through the global one when there is no host or it has none. The first Render
 * tries to compile the mesh with that interface. The handle is reused until the texture, the host
 * or the interface changes; Release then frees it and the next Render compiles again. Every draw
 * is also handed to the frame recording, if one is active.
 */
#include "RmlUi/Core/Geometry.h"

#include <utility>

#include "FrameState.h"
#include "RmlUi/Core/Core.h"
#include "RmlUi/Core/Element.h"
#include "RmlUi/Core/Math.h"
#include "RmlUi/Core/RenderInterface.h"
#include "RmlUi/Core/Texture.h"

namespace Rml {

Geometry::Geometry(Element* host_element) : host_element_(host_element) {}

Geometry::~Geometry() { Release(); }

Geometry::Geometry(Geometry&& other) noexcept { *this = std::move(other); }

// The handle this object already owns is freed first. The source's handle and compile state are
// exchanged to empty, so its own destructor frees nothing.
Geometry& Geometry::operator=(Geometry&& other) noexcept {
    if (this == &other) return *this;
    Release();
    host_element_ = other.host_element_;
    vertices_ = std::move(other.vertices_);
    indices_ = std::move(other.indices_);
    texture_ = other.texture_;
    compiled_with_ = std::exchange(other.compiled_with_, nullptr);
    compiled_ = std::exchange(other.compiled_, 0);
    compile_attempted_ = std::exchange(other.compile_attempted_, false);
    return *this;
}

void Geometry::SetHostElement(Element* host_element) {
    if (host_element == host_element_) return;
    Release();
    host_element_ = host_element;
}

// A compiled mesh has the old texture handle baked in, so it is dropped and compiled again on the
// next Render.
void Geometry::SetTexture(const Texture* texture) {
    texture_ = texture;
    Release();
}

RenderInterface* Geometry::GetRenderInterface() const {
    if (host_element_)
        if (RenderInterface* ri = host_element_->GetRenderInterface()) return ri;
    return Rml::GetRenderInterface();
}

void Geometry::Render(Vector2f translation) {
    if (indices_.empty()) return;
    RenderInterface* ri = GetRenderInterface();
    if (!ri) return;
    // Rounded before it is recorded and drawn, so a replayed frame uses the same offset as the
    // live one.
    translation = Math::Round(translation);
    // A handle belongs to the interface that compiled it. Drawing through a different interface
    // frees it there and compiles again for the new one.
    if (compiled_with_ && compiled_with_ != ri) Release();
    const TextureHandle texture = texture_ ? texture_->GetHandle(ri) : 0;
    // The flag stops a failed compile, which leaves the handle at 0, from being retried every
    // frame. Such a mesh is drawn uncompiled until Release resets the flag.
    if (!compile_attempted_) {
        compile_attempted_ = true;
        compiled_ = ri->CompileGeometry(vertices_.data(), int(vertices_.size()), indices_.data(), int(indices_.size()),
                                        texture);
        compiled_with_ = compiled_ ? ri : nullptr;
    }
    // Recorded before both draw paths. An uncompiled mesh is recorded as pointers into vertices_
    // and indices_, so those buffers must stay unchanged while the recording can be replayed.
    Detail::RecordGeometry(ri, compiled_, vertices_.data(), int(vertices_.size()), indices_.data(),
                           int(indices_.size()), texture, translation);
    if (compiled_)
        ri->RenderCompiledGeometry(compiled_, translation);
    else
        ri->RenderGeometry(vertices_.data(), int(vertices_.size()), indices_.data(), int(indices_.size()), texture,
                           translation);
}

// compiled_with_ is null after a failed compile, so there is nothing to free then. Resetting
// compile_attempted_ lets the next Render compile anew.
void Geometry::Release(bool clear_buffers) {
    if (compiled_ && compiled_with_) compiled_with_->ReleaseCompiledGeometry(compiled_);
    compiled_ = 0;
    compiled_with_ = nullptr;
    compile_attempted_ = false;
    if (clear_buffers) {
        vertices_.clear();
        indices_.clear();
    }
}

}  // namespace Rml
