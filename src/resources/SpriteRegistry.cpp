/*
 * Loads sprite atlas descriptions and keeps sprites in a map keyed by the XXH3-64 hash of their
 * names. LoadAtlas reads the JSON through the resource manager and checks meta.image,
 * meta.size.w/h and the frames array. It then loads the atlas image and registers one SpriteObject
 * per well-formed frame. A malformed meta section or a missing image fails the whole load before
 * any sprite is registered, while a malformed frame is only skipped. FindSprite falls back to
 * loading the name as a plain image and caches the result under the same key, so two names with
 * equal hashes share one entry.
 */
#include "resources/SpriteRegistry.h"

#include "resources/ImageResource.h"
#include "resources/JsonResource.h"
#include "resources/ResourceManager.h"

#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <xxhash.h>

namespace
{

using Json = nlohmann::json;

// Seed 0 keeps keys stable across runs, so LoadAtlas and FindSprite always agree on the key for a
// name.
uint64_t NameKey(const std::string& name)
{
    return XXH3_64bits_withSeed(name.data(), name.size(), 0);
}

// Null on a non-object or a missing key; the pointer stays valid only while object lives.
const Json* Member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A JSON number as unsigned 32-bit, as the JSON library converts it: an integer keeps its low 32
// bits, a floating-point value is truncated toward zero first, true and false give 1 and 0. The low
// bits of a float are taken with fmod, which is exact, so that no cast overflows.
bool ReadU32(const Json& object, const char* key, uint32_t& out)
{
    // Examples: 5e9 gives 705032704 (5000000000 - 4294967296), and -1.5 truncates to -1, whose
    // fmod is -1, plus 2^32 gives 4294967295.
    const Json* value = Member(object, key);
    if (value == nullptr)
        return false;
    // Unsigned is tested before signed because the JSON library also reports an unsigned number as
    // is_number_integer; strings, nulls, NaN and infinities make the read fail.
    if (value->is_boolean())
        out = value->get<bool>() ? 1u : 0u;
    else if (value->is_number_unsigned())
        out = static_cast<uint32_t>(value->get<uint64_t>());
    else if (value->is_number_integer())
        out = static_cast<uint32_t>(value->get<int64_t>());
    else if (value->is_number_float() && std::isfinite(value->get<double>()))
    {
        constexpr double kTwoTo32 = 4294967296.0;
        double low = std::fmod(std::trunc(value->get<double>()), kTwoTo32);
        if (low < 0)
            low += kTwoTo32;
        out = static_cast<uint32_t>(low);
    }
    else
        return false;
    return true;
}

bool ReadString(const Json& object, const char* key, std::string& out)
{
    const Json* value = Member(object, key);
    if (value == nullptr || !value->is_string())
        return false;
    out = value->get<std::string>();
    return true;
}

ResourceManager* Manager()
{
    // A null instance makes every caller return failure or an empty sprite.
    return tavlib::singleton<ResourceManager>::instance;
}

} // namespace

bool SpriteRegistry::LoadAtlas(const std::string& path)
{
    ResourceManager* manager = Manager();
    if (manager == nullptr)
        return false;

    // Sync loading means the file is ready, or absent, when Get returns.
    const std::shared_ptr<JsonResource> file =
        manager->Get<JsonResource>(path, LoadMode::Sync, ResourceCallback{}, CallbackMode::OwnerThread);
    if (!file)
        return false;
    const std::shared_ptr<Json> document = file->GetJson();
    if (!document)
        return false;

    const Json* meta = Member(*document, "meta");
    if (meta == nullptr || !meta->is_object())
        return false;
    std::string imageName;
    if (!ReadString(*meta, "image", imageName))
        return false;
    const Json* size = Member(*meta, "size");
    if (size == nullptr || !size->is_object())
        return false;
    uint32_t atlasWidth = 0;
    uint32_t atlasHeight = 0;
    if (!ReadU32(*size, "w", atlasWidth) || !ReadU32(*size, "h", atlasHeight))
        return false;

    const Json* frames = Member(*document, "frames");
    if (frames == nullptr || !frames->is_array())
        return false;

    // The atlas image always lies in the tree's sprite_atlas directory.
    const std::shared_ptr<ImageResource> image =
        manager->Get<ImageResource>(fmt::format("sprite_atlas/{0}", imageName), LoadMode::Sync,
                                    ResourceCallback{}, CallbackMode::OwnerThread);
    // No sprite is registered before this point, so a failed image load leaves spriteMap
    // unchanged.
    if (!image)
        return false;

    // Each bad frame is skipped on its own; the load still returns true.
    for (const Json& element : *frames)
    {
        if (!element.is_object())
            continue;
        std::string name;
        if (!ReadString(element, "filename", name))
            continue;
        const Json* frame = Member(element, "frame");
        if (frame == nullptr || !frame->is_object())
            continue;
        uint32_t x = 0, y = 0, w = 0, h = 0;
        if (!ReadU32(*frame, "x", x) || !ReadU32(*frame, "y", y) || !ReadU32(*frame, "w", w) ||
            !ReadU32(*frame, "h", h))
            continue;
        // A frame without a boolean "rotated" is skipped, not treated as unrotated.
        const Json* rotated = Member(element, "rotated");
        if (rotated == nullptr || !rotated->is_boolean())
            continue;

        // A later frame with the same key replaces the earlier sprite; SpriteObject swaps w and h
        // itself for rotated frames.
        spriteMap[NameKey(name)] =
            std::make_shared<SpriteObject>(image, atlasWidth, atlasHeight, w, h, x, y, rotated->get<bool>());
    }

    // Stored names are compared after Decrypt, byte for byte, so reloading an atlas records its
    // image name only once.
    bool known = false;
    for (const ScrambledString& atlasName : atlasNames)
    {
        const std::string text = atlasName.Decrypt();
        if (text.size() == imageName.size() && std::memcmp(text.data(), imageName.data(), text.size()) == 0)
        {
            known = true;
            break;
        }
    }
    if (!known)
        atlasNames.emplace_back(imageName);
    return true;
}

std::shared_ptr<SpriteObject> SpriteRegistry::FindSprite(const std::string& name)
{
    const uint64_t key = NameKey(name);
    if (const auto it = spriteMap.find(key); it != spriteMap.end())
        return it->second;

    ResourceManager* manager = Manager();
    if (manager == nullptr)
        return {};
    // The name is used as the resource path as given, with no sprite_atlas prefix.
    const std::shared_ptr<ImageResource> image =
        manager->Get<ImageResource>(name, LoadMode::Sync, ResourceCallback{}, CallbackMode::OwnerThread);
    if (!image || !image->IsValid())
        return {};

    const uint32_t width = image->info.width;
    const uint32_t height = image->info.height;
    // The image is both atlas and frame, so uScale and vScale are 1 and the offsets 0, giving an
    // identity UV transform.
    auto sprite = std::make_shared<SpriteObject>(image, width, height, width, height, 0, 0, false);
    // Caching means the next lookup of this name hits the map without touching the resource
    // manager.
    spriteMap[key] = sprite;
    return sprite;
}

void SpriteRegistry::Clear()
{
    // Sprites already handed out stay alive in their shared_ptr holders; only the registry's
    // references are dropped.
    atlasNames.clear();
    spriteMap.clear();
}
