// The per-context change counter and the recording of a full frame.

#include "FrameState.h"

#include "ElementAccess.h"
#include "RmlUi/Core/Context.h"
#include "RmlUi/Core/RenderInterface.h"

namespace Rml::Detail {

void NoteChange(const Element* element) {
    if (Context* context = element->GetContext()) NoteChange(context);
}

// Any bump leaves change_epoch different from the epoch the stored commands were taken at, so the
// next frame is drawn in full rather than replayed.
void NoteChange(Context* context) { ++ElementAccess::FrameOf(context).change_epoch; }

void RecordGeometry(RenderInterface* render_interface, CompiledGeometryHandle compiled, Vertex* vertices,
                    int num_vertices, int* indices, int num_indices, TextureHandle texture, Vector2f translation) {
    // A null render interface, a context that cannot be found, or a context with no recording set
    // all drop the call silently.
    Context* context = render_interface ? render_interface->GetContext() : nullptr;
    Vector<DrawCommand>* recording = context ? ElementAccess::FrameOf(context).recording : nullptr;
    if (!recording) return;
    DrawCommand command{compiled ? DrawCommand::Kind::Compiled : DrawCommand::Kind::Triangles};
    command.compiled = compiled;
    command.translation = translation;
    // Triangles keep only the caller's pointers, not copies of the buffers. Compiled commands need
    // just the handle and the translation.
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
