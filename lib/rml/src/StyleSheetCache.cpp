/*
 * Keeps each parsed style sheet in a function-local map keyed by the exact path string, so each
 * path is read through the core file interface and parsed only once; Clear empties the map.
 */
#include "StyleSheetCache.h"

#include <mutex>

#include "CoreState.h"
#include "RmlUi/Core/Log.h"

namespace Rml {

namespace {
UnorderedMap<String, SharedPtr<StyleSheet>>& Cache() {
    static UnorderedMap<String, SharedPtr<StyleSheet>> cache;
    return cache;
}
}  // namespace

SharedPtr<StyleSheet> StyleSheetCache::Load(const String& path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    FileInterface* files = GetCoreState().file_interface;
    String text;
    // Failures are not stored, so the next Load of the same path tries the read again.
    if (!files || !files->LoadFile(path, text)) {
        Log::Message(Log::LT_ERROR, "Could not load style sheet '%s'.", path.c_str());
        return nullptr;
    }
    auto sheet = StyleSheet::Parse(text, path);
    cache[path] = sheet;
    return sheet;
}

void StyleSheetCache::Clear() { Cache().clear(); }

}  // namespace Rml
