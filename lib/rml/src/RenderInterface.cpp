/*
 * Default render interface: CompileGeometry returns a zero handle, the texture loaders report
 * failure and the other hooks do nothing, so a backend overrides only what it needs. GetContext
 * returns the stored context.
 */
#include "RmlUi/Core/RenderInterface.h"

namespace Rml {

RenderInterface::RenderInterface() = default;
RenderInterface::~RenderInterface() = default;

CompiledGeometryHandle RenderInterface::CompileGeometry(Vertex*, int, int*, int, TextureHandle) { return 0; }
void RenderInterface::RenderCompiledGeometry(CompiledGeometryHandle, const Vector2f&) {}
void RenderInterface::ReleaseCompiledGeometry(CompiledGeometryHandle) {}
bool RenderInterface::LoadTexture(TextureHandle&, Vector2i&, const String&) { return false; }
bool RenderInterface::GenerateTexture(TextureHandle&, const byte*, const Vector2i&) { return false; }
void RenderInterface::ReleaseTexture(TextureHandle) {}
void RenderInterface::SetTransform(const Matrix4f*) {}
Context* RenderInterface::GetContext() const { return context; }

}  // namespace Rml
