// Decorator base, instancer base, the instancer registry and the @spritesheet sprites.

#include "RmlUi/Core/Decorator.h"

#include "ContextInteraction.h"
#include "ElementDecoration.h"
#include "InteractionHooks.h"
#include "PropertyParser.h"
#include "RmlUi/Core/DecoratorInstancer.h"
#include "RmlUi/Core/Factory.h"
#include "RmlUi/Core/Log.h"
#include "RmlUi/Core/StringUtilities.h"

namespace Rml {

// ---- Decorator -----------------------------------------------------------------------------------

const Texture* Decorator::GetTexture(int index) const {
    // Returned for index 0 while no texture has been added, so a decorator without textures still
    // gets a non-null texture at its first slot. The static object lives for the whole program.
    static const Texture empty;
    if (index == 0 && textures_.empty()) return &empty;
    // Negative indices and indices at or past the stored count give nullptr.
    if (index < 0 || index >= int(textures_.size())) return nullptr;
    return &textures_[size_t(index)];
}

// Returns the slot for later GetTexture calls: -1 for an invalid texture, the existing slot when
// an equal texture is already stored, and otherwise the new last slot. Adding A, then B, then A
// yields 0, 1 and 0.
int Decorator::AddTexture(const Texture& texture) {
    if (!texture) return -1;
    for (size_t i = 0; i < textures_.size(); ++i)
        if (textures_[i] == texture) return int(i);
    textures_.push_back(texture);
    return int(textures_.size()) - 1;
}

// ---- Instancer -----------------------------------------------------------------------------------

DecoratorInstancer::DecoratorInstancer() : properties_(10, 10) {}
DecoratorInstancer::~DecoratorInstancer() = default;

PropertyDefinition& DecoratorInstancer::RegisterProperty(const String& property_name, const String& default_value) {
    return properties_.RegisterProperty(property_name, default_value, false, false);
}

ShorthandId DecoratorInstancer::RegisterShorthand(const String& shorthand_name, const String& property_names,
                                                  ShorthandType type) {
    return properties_.RegisterShorthand(shorthand_name, property_names, type);
}

// ---- Sprites -------------------------------------------------------------------------------------

namespace {
// Process-wide store of spritesheets and sprite names, created on first use by Sprites().
struct SpriteRegistry {
    // Owns every sheet. A Sprite keeps a raw pointer to its sheet, and that pointer stays valid
    // because the heap object does not move when the vector grows.
    Vector<UniquePtr<Spritesheet>> sheets;
    // Keyed by sprite name alone, across all sheets: a later sheet that defines the same name
    // replaces the earlier entry.
    UnorderedMap<String, Sprite> sprites;
};

SpriteRegistry& Sprites() {
    static SpriteRegistry registry;
    return registry;
}

// Decorator instancers by lowercased name. The map only points to them and never deletes them.
UnorderedMap<String, DecoratorInstancer*>& Instancers() {
    static UnorderedMap<String, DecoratorInstancer*> instancers;
    return instancers;
}

// "12px" or "12" as a number; false for anything else.
bool ParsePixels(const String& word, float& out) {
    String number = word;
    // Strips a trailing "px" only when something precedes it, so "12px" becomes "12" while "px"
    // alone is passed on unchanged.
    if (number.size() > 2 && number.compare(number.size() - 2, 2, "px") == 0) number.resize(number.size() - 2);
    return PropertyParsing::ParseFloat(number, out);
}
}  // namespace

// Returns nullptr when no @spritesheet has registered that name.
const Sprite* DecoratorInstancerInterface::GetSprite(const String& name) const {
    auto& sprites = Sprites().sprites;
    auto it = sprites.find(name);
    return it == sprites.end() ? nullptr : &it->second;
}

// Texture for the given file name, set relative to source_path_.
Texture DecoratorInstancerInterface::GetTexture(const String& filename) const {
    Texture texture;
    texture.Set(filename, source_path_);
    return texture;
}

// Names are lowercased so that lookups ignore case. Passing a null instancer unregisters the name.
void Factory::RegisterDecoratorInstancer(const String& name, DecoratorInstancer* instancer) {
    if (instancer)
        Instancers()[StringUtilities::ToLower(name)] = instancer;
    else
        Instancers().erase(StringUtilities::ToLower(name));
}

DecoratorInstancer* Factory::GetDecoratorInstancer(const String& name) {
    auto& instancers = Instancers();
    const String key = StringUtilities::ToLower(name);
    auto it = instancers.find(key);
    if (it != instancers.end()) return it->second;
    // When nothing is registered under "image", the built-in image instancer answers, so
    // registering "image" overrides it. Any other unknown name gives nullptr.
    return key == "image" ? GetImageDecoratorInstancer() : nullptr;
}

namespace Detail {

// Builds a sheet from its declarations. "src" names the image, "resolution" sets the display
// scale, and every other key is a sprite given as four pixel values. Bad declarations are logged
// and skipped, while the rest are kept.
void AddSpritesheet(const String& name, const String& source_path,
                    const Vector<std::pair<String, String>>& declarations, int line) {
    auto sheet = MakeUnique<Spritesheet>();
    sheet->name = name;
    sheet->definition_source = source_path;
    sheet->definition_line_number = line;
    Vector<std::pair<String, Rectangle>> sprites;
    for (const auto& [key, raw_value] : declarations) {
        const String value = StringUtilities::StripWhitespace(raw_value);
        if (key == "src") {
            sheet->image_source = value;
        } else if (key == "resolution") {
            String number = value;
            // The trailing "x" is optional, so "2x" and "2" both read as 2.
            if (!number.empty() && number.back() == 'x') number.pop_back();
            float resolution = 0;
            // Only values strictly between 0 and 100 are accepted. Zero, negatives, 100 and above
            // are rejected, and the sheet keeps its earlier display scale.
            if (!PropertyParsing::ParseFloat(number, resolution) || !(resolution > 0.f && resolution < 100.f)) {
                Log::ParseError(source_path, line,
                                "Spritesheet '%s': resolution '%s' must be a number of x in (0, 100).", name.c_str(),
                                value.c_str());
                continue;
            }
            // A sheet declared at "2x" gets display_scale 0.5, so a 64 pixel sprite covers 32
            // units before the density ratio is applied.
            sheet->display_scale = 1.f / resolution;
        } else {
            StringList words;
            StringUtilities::ExpandString(words, value, ' ');
            Rectangle rect;
            // Sprite values are x, y, width and height in that order, e.g. "0px 0px 64px 32px". A
            // missing or extra word rejects the sprite.
            if (words.size() != 4 || !ParsePixels(words[0], rect.x) || !ParsePixels(words[1], rect.y) ||
                !ParsePixels(words[2], rect.width) || !ParsePixels(words[3], rect.height)) {
                Log::ParseError(source_path, line, "Spritesheet '%s': sprite '%s' needs four pixel values.",
                                name.c_str(), key.c_str());
                continue;
            }
            sprites.emplace_back(key, rect);
        }
    }
    // Without an image the whole sheet is dropped, and none of its sprites are registered.
    if (sheet->image_source.empty()) {
        Log::ParseError(source_path, line, "Spritesheet '%s' has no 'src'.", name.c_str());
        return;
    }
    // The image path is set relative to the style sheet that declared the sheet.
    sheet->texture.Set(sheet->image_source, source_path);
    SpriteRegistry& registry = Sprites();
    // Sprites take the sheet pointer before the unique pointer is moved. The move transfers
    // ownership but keeps the same object, so those pointers stay valid.
    for (const auto& [sprite_name, rect] : sprites) registry.sprites[sprite_name] = Sprite{rect, sheet.get()};
    registry.sheets.push_back(std::move(sheet));
}

}  // namespace Detail
}  // namespace Rml
