#pragma once
// Set-up and teardown of the engine, interfaces, contexts and font faces.

#include "RmlUi/Core/ComputedValues.h"
#include "RmlUi/Core/Types.h"

namespace Rml {

// Needs a system interface; installs the default file interface when none was set.
bool Initialise();
// Destroys every context, then the engine's internals. Keep the interfaces alive until it returns.
void Shutdown();
String GetVersion();

void SetSystemInterface(SystemInterface* system_interface);
SystemInterface* GetSystemInterface();
void SetRenderInterface(RenderInterface* render_interface);
RenderInterface* GetRenderInterface();
void SetFileInterface(FileInterface* file_interface);
FileInterface* GetFileInterface();

// Null when not initialised, without a render interface, or when the name is taken.
Context* CreateContext(const String& name, Vector2i dimensions, RenderInterface* render_interface = nullptr);
// Destroys the context at once; false when the name is unknown.
bool RemoveContext(const String& name);
Context* GetContext(const String& name);
Context* GetContext(int index);
int GetNumContexts();

// Reads the face through the file interface; family and style come from the face. With Auto the
// weight comes from the face as well. A fallback face is searched for glyphs other faces lack.
bool LoadFontFace(const String& file_path, bool fallback_face = false,
                  Style::FontWeight weight = Style::FontWeight::Auto);
// The face is read from data in place, not copied: data must stay valid until Shutdown.
bool LoadFontFace(const byte* data, int data_size, const String& family, Style::FontStyle style,
                  Style::FontWeight weight = Style::FontWeight::Auto, bool fallback_face = false);

// Releases every texture of the render interface (all interfaces for nullptr); they reload lazily.
void ReleaseTextures(RenderInterface* render_interface = nullptr);
// Releases every compiled geometry; it is compiled again when next drawn.
void ReleaseCompiledGeometry(RenderInterface* render_interface = nullptr);

}  // namespace Rml
