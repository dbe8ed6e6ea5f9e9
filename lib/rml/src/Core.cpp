/*
 * Implements the engine's public entry points on top of one process-wide CoreState. The host
 * interfaces are stored there. Initialise builds the style sheet specification and font database,
 * and Shutdown tears them down after destroying every context. Contexts are owned by the state's
 * vector and found by a linear name search, so names stay unique only because CreateContext
 * refuses duplicates. A system interface must be set and Initialise must succeed before contexts
 * can be created or fonts loaded.
 */
#include "RmlUi/Core/Core.h"

#include "CoreState.h"
#include "FileInterfaceDefault.h"
#include "FontDatabase.h"
#include "InteractionHooks.h"
#include "RmlUi/Core/Log.h"
#include "StyleSheetCache.h"
#include "StyleSheetSpecificationInternal.h"

namespace Rml {

// A function-local static, so the state is built on first use and lives until program exit; every
// entry point reaches it through here.
CoreState& GetCoreState() {
    static CoreState state;
    return state;
}

bool Initialise() {
    CoreState& state = GetCoreState();
    // Calling it again after success does nothing and still reports success.
    if (state.initialised) return true;
    if (!state.system_interface) {
        Log::Message(Log::LT_ERROR, "No system interface set!");
        return false;
    }
    // Without a host file interface, a default one is created and owned here; file_interface then
    // points into it until Shutdown resets both.
    if (!state.file_interface) {
        state.default_file_interface = MakeUnique<FileInterfaceDefault>();
        state.file_interface = state.default_file_interface.get();
    }
    CreateStyleSheetSpecification();
    state.fonts = MakeUnique<FontDatabase>();
    state.initialised = true;
    return true;
}

void Shutdown() {
    CoreState& state = GetCoreState();
    // Returns at once unless Initialise succeeded, so a second Shutdown does nothing.
    if (!state.initialised) return;
    // Contexts go first: their documents release geometry and reference fonts and sheets.
    while (!state.contexts.empty()) state.contexts.pop_back();
    Detail::ReleaseDecoratorResources();
    StyleSheetCache::Clear();
    state.fonts.reset();
    DestroyStyleSheetSpecification();
    state.default_file_interface.reset();
    state.file_interface = nullptr;
    // Clearing the flag lets a later Initialise run in full again.
    state.initialised = false;
}

String GetVersion() { return "5.1"; }

void SetSystemInterface(SystemInterface* system_interface) { GetCoreState().system_interface = system_interface; }
SystemInterface* GetSystemInterface() { return GetCoreState().system_interface; }
void SetRenderInterface(RenderInterface* render_interface) { GetCoreState().render_interface = render_interface; }
RenderInterface* GetRenderInterface() { return GetCoreState().render_interface; }
void SetFileInterface(FileInterface* file_interface) { GetCoreState().file_interface = file_interface; }
FileInterface* GetFileInterface() { return GetCoreState().file_interface; }

Context* CreateContext(const String& name, Vector2i dimensions, RenderInterface* render_interface) {
    CoreState& state = GetCoreState();
    if (!state.initialised) {
        Log::Message(Log::LT_ERROR, "Cannot create context '%s': the engine is not initialised.", name.c_str());
        return nullptr;
    }
    // A null argument falls back to the render interface set globally; if that is also null the
    // context is refused.
    if (!render_interface) render_interface = state.render_interface;
    if (!render_interface) {
        Log::Message(Log::LT_ERROR, "Cannot create context '%s': no render interface.", name.c_str());
        return nullptr;
    }
    // Names must be unique because GetContext and RemoveContext act on the first match only.
    if (GetContext(name)) {
        Log::Message(Log::LT_WARNING, "Cannot create context '%s': a context of that name exists.", name.c_str());
        return nullptr;
    }
    auto context = MakeUnique<Context>(name, render_interface);
    context->SetDimensions(dimensions);
    state.contexts.push_back(std::move(context));
    // push_back may move the owning pointers but not the Context objects, so pointers handed out
    // earlier stay valid until their context is removed.
    return state.contexts.back().get();
}

bool RemoveContext(const String& name) {
    auto& contexts = GetCoreState().contexts;
    for (auto it = contexts.begin(); it != contexts.end(); ++it) {
        if ((*it)->GetName() == name) {
            // Erasing the owning pointer destroys the context at once; returning right after
            // avoids touching the invalidated iterator.
            contexts.erase(it);
            return true;
        }
    }
    return false;
}

Context* GetContext(const String& name) {
    for (auto& context : GetCoreState().contexts)
        if (context->GetName() == name) return context.get();
    return nullptr;
}

Context* GetContext(int index) {
    auto& contexts = GetCoreState().contexts;
    // Out-of-range indices, including negative ones, give null.
    if (index < 0 || index >= int(contexts.size())) return nullptr;
    return contexts[size_t(index)].get();
}

int GetNumContexts() { return int(GetCoreState().contexts.size()); }

bool LoadFontFace(const String& file_path, bool fallback_face, Style::FontWeight weight) {
    CoreState& state = GetCoreState();
    // fonts exists only between Initialise and Shutdown, so it doubles as the initialised check.
    if (!state.fonts) {
        Log::Message(Log::LT_ERROR, "Cannot load font face '%s': the engine is not initialised.", file_path.c_str());
        return false;
    }
    return state.fonts->LoadFace(file_path, fallback_face, weight);
}

bool LoadFontFace(const byte* data, int data_size, const String& family, Style::FontStyle style,
                  Style::FontWeight weight, bool fallback_face) {
    CoreState& state = GetCoreState();
    // The memory variant returns false without logging on a null buffer or a size of zero or less.
    if (!state.fonts || !data || data_size <= 0) return false;
    return state.fonts->LoadFace(data, size_t(data_size), family, style, weight, fallback_face);
}

void ReleaseTextures(RenderInterface* render_interface) {
    CoreState& state = GetCoreState();
    if (state.fonts) state.fonts->ReleaseTextures(render_interface);
    // A null render interface selects every context; otherwise only contexts drawing through that
    // interface release geometry, while font textures get the same filter and decorator resources
    // are released regardless.
    for (auto& context : state.contexts)
        if (!render_interface || context->GetRenderInterface() == render_interface) context->ReleaseGeometry();
    Detail::ReleaseDecoratorResources();
}

void ReleaseCompiledGeometry(RenderInterface* render_interface) {
    // Same context filter as ReleaseTextures, but font textures and decorator resources are left
    // alone.
    for (auto& context : GetCoreState().contexts)
        if (!render_interface || context->GetRenderInterface() == render_interface) context->ReleaseGeometry();
}

}  // namespace Rml
