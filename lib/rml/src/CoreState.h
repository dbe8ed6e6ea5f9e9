/*
 * Gathers the engine's global settings and owned objects into one record reached through
 * GetCoreState.
 */
#pragma once
// Process-wide state of the engine between Initialise and Shutdown.

#include "RmlUi/Core/Context.h"
#include "RmlUi/Core/FileInterface.h"
#include "RmlUi/Core/RenderInterface.h"
#include "RmlUi/Core/SystemInterface.h"

namespace Rml {

class FontDatabase;

struct CoreState {
    SystemInterface* system_interface = nullptr;
    RenderInterface* render_interface = nullptr;
    FileInterface* file_interface = nullptr;
    // Owns the fallback file interface that file_interface points to when none was set before
    // initialisation.
    UniquePtr<FileInterface> default_file_interface;
    bool initialised = false;
    Vector<UniquePtr<Context>> contexts;
    UniquePtr<FontDatabase> fonts;
};

CoreState& GetCoreState();

}  // namespace Rml
