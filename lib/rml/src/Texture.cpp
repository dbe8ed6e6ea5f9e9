/*
 * Shares loaded images: the database maps each resolved path to a weakly held TextureResource, so
 * every Texture naming that path uses one resource for as long as any of them holds it. A resource
 * loads lazily, once per render interface. A failed load is kept as handle 0 and is not retried
 * until the entry is released. ReleaseAll drops the handles of one render interface, or of all of
 * them, and removes the entries whose resource no longer exists.
 */
#include "RmlUi/Core/Texture.h"

#include "FrameState.h"
#include "RmlUi/Core/Core.h"
#include "RmlUi/Core/Log.h"
#include "RmlUi/Core/RenderInterface.h"
#include "RmlUi/Core/SystemInterface.h"
#include "TextureDatabase.h"

namespace Rml {

TextureResource::~TextureResource() { Release(nullptr); }

const TextureResource::Entry& TextureResource::Load(RenderInterface* render_interface) {
    for (const Entry& entry : entries_)
        if (entry.render_interface == render_interface) return entry;
    // A failed load and a null render interface are recorded as well, so later calls return handle
    // 0 and zero dimensions without trying again.
    Entry entry{render_interface, 0, {0, 0}};
    if (render_interface) {
        TextureHandle handle = 0;
        Vector2i dimensions(0, 0);
        // A call that reports success but returns handle 0 counts as a failure.
        if (render_interface->LoadTexture(handle, dimensions, source_) && handle != 0) {
            entry.handle = handle;
            entry.dimensions = dimensions;
        } else {
            Log::Message(Log::LT_WARNING, "Texture '%s' could not be loaded.", source_.c_str());
        }
    }
    entries_.push_back(entry);
    return entries_.back();
}

void TextureResource::Release(RenderInterface* render_interface) {
    Detail::NoteSharedChange();
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!render_interface || it->render_interface == render_interface) {
            // Entries with handle 0 or no render interface have nothing to hand back, but they are
            // still erased, so the next Load tries again.
            if (it->handle && it->render_interface) it->render_interface->ReleaseTexture(it->handle);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {
UnorderedMap<String, std::weak_ptr<TextureResource>>& Database() {
    static UnorderedMap<String, std::weak_ptr<TextureResource>> database;
    return database;
}
}  // namespace

SharedPtr<TextureResource> TextureDatabase::Fetch(const String& path) {
    auto& database = Database();
    auto it = database.find(path);
    if (it != database.end())
        if (auto resource = it->second.lock()) return resource;
    auto resource = MakeShared<TextureResource>(path);
    database[path] = resource;
    return resource;
}

void TextureDatabase::ReleaseAll(RenderInterface* render_interface) {
    auto& database = Database();
    for (auto it = database.begin(); it != database.end();) {
        if (auto resource = it->second.lock()) {
            resource->Release(render_interface);
            ++it;
        } else {
            it = database.erase(it);
        }
    }
}

void Texture::Set(const String& source, const String& source_path) {
    if (source.empty()) {
        resource_.reset();
        return;
    }
    String path = source;
    // A source that starts with '?' is used unchanged as the key. So is any source when no
    // document path or system interface is available.
    if (!source_path.empty() && source[0] != '?') {
        if (SystemInterface* system = GetSystemInterface()) system->JoinPath(path, source_path, source);
    }
    resource_ = TextureDatabase::Fetch(path);
}

const String& Texture::GetSource() const {
    static const String empty;
    return resource_ ? resource_->GetSource() : empty;
}

TextureHandle Texture::GetHandle(RenderInterface* render_interface) const {
    return resource_ ? resource_->Load(render_interface).handle : 0;
}

Vector2i Texture::GetDimensions(RenderInterface* render_interface) const {
    return resource_ ? resource_->Load(render_interface).dimensions : Vector2i(0, 0);
}

}  // namespace Rml
