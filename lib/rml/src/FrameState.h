#pragma once
// What lets an unchanged frame skip work: a counter of every change that can alter what is drawn
// or hit, and the draw calls of the last full frame, replayed while the counter stands still.

#include <cstdint>

#include "RmlUi/Core/Types.h"
#include "RmlUi/Core/Vertex.h"

namespace Rml::Detail {

// Bumped by style, layout, text, tree, geometry, glyph-page and texture changes.
inline uint64_t change_epoch = 1;
inline void NoteChange() { ++change_epoch; }

// Bumped when an element enters or leaves the layout: the painting order has to be made again.
inline uint64_t layout_membership = 0;
inline void SetInLayout(bool& flag, bool in_layout) {
    if (flag == in_layout) return;
    flag = in_layout;
    ++layout_membership;
}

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

// Set while the painter draws a full frame: every geometry drawn is appended.
inline Vector<DrawCommand>* recording = nullptr;

inline void RecordGeometry(CompiledGeometryHandle compiled, Vertex* vertices, int num_vertices, int* indices,
                           int num_indices, TextureHandle texture, Vector2f translation) {
    if (!recording) return;
    DrawCommand command{compiled ? DrawCommand::Kind::Compiled : DrawCommand::Kind::Triangles};
    command.compiled = compiled;
    command.translation = translation;
    if (!compiled) {
        command.vertices = vertices;
        command.num_vertices = num_vertices;
        command.indices = indices;
        command.num_indices = num_indices;
        command.texture = texture;
    }
    recording->push_back(command);
}

}  // namespace Rml::Detail
