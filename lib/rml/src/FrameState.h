#pragma once
// What lets an unchanged frame skip work. Each context counts the changes that can alter what it
// draws or hits and keeps the draw calls of its last full frame, replayed while neither its own
// counter nor the counter of what all contexts share has moved.

#include <cstdint>

#include "RmlUi/Core/Types.h"
#include "RmlUi/Core/Vertex.h"

namespace Rml {
namespace Detail {

struct DrawCommand {
    enum class Kind : uint8_t { Compiled, Triangles, Decorator, OnRender };
    explicit DrawCommand(Kind kind_) : kind(kind_) {}
    Kind kind;
    CompiledGeometryHandle compiled = 0;
    Vector2f translation;
    // Triangles: geometry that did not compile, kept alive by its owner until the next change.
    Vertex* vertices = nullptr;
    int num_vertices = 0;
    int* indices = nullptr;
    int num_indices = 0;
    TextureHandle texture = 0;
    // Decorator / OnRender: drawn live every frame (code outside the engine).
    Element* element = nullptr;
    int index = 0;
};

// Bumped by changes to what every context draws with: glyph pages, textures, decorator caches.
inline uint64_t shared_epoch = 1;
inline void NoteSharedChange() { ++shared_epoch; }

}  // namespace Detail

// One context's frame state, reached through ElementAccess::FrameOf.
struct ContextFrame {
    // Bumped by style, layout, text, tree and geometry changes in the context's documents, and by
    // documents added, moved or closed and the context's size.
    uint64_t change_epoch = 1;
    // Set while the painter draws a full frame of the context: every geometry drawn is appended.
    Vector<Detail::DrawCommand>* recording = nullptr;
    // The draw calls of the last full frame, valid while nothing changed.
    Vector<Detail::DrawCommand> commands;
    uint64_t commands_epoch = 0;
    uint64_t commands_shared_epoch = 0;
    RenderInterface* commands_render_interface = nullptr;
    bool commands_valid = false;
};

namespace Detail {

// A change in the element's context; nothing while the element is in none.
void NoteChange(const Element* element);
void NoteChange(Context* context);

// Appends to the recording of the context being drawn through the render interface, if any.
void RecordGeometry(RenderInterface* render_interface, CompiledGeometryHandle compiled, Vertex* vertices,
                    int num_vertices, int* indices, int num_indices, TextureHandle texture, Vector2f translation);

}  // namespace Detail
}  // namespace Rml
