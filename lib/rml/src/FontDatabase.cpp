// Font faces read through the file interface with FreeType, matched by family, style and weight.

#include "FontDatabase.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstdlib>

#include "CoreState.h"
#include "FontFaceHandle.h"
#include "RmlUi/Core/Log.h"
#include "RmlUi/Core/StringUtilities.h"

namespace Rml {

// One loaded face and its sized handles. When owned_bytes is set, the FT_Face reads from it, so
// the string must live as long as the face.
struct FontFaceData {
    String owned_bytes;  // the face's bytes when it was read from a copy; empty when read in place
    FT_Face face = nullptr;
    String family;  // lower case
    Style::FontStyle style = Style::FontStyle::Normal;
    Style::FontWeight weight = Style::FontWeight::Normal;
    bool fallback = false;
    // Handles keyed by integer pixel size, created on demand by Impl::Sized.
    UnorderedMap<int, UniquePtr<FontFaceHandle>> sizes;
};

struct FontDatabase::Impl {
    FT_Library library = nullptr;
    Vector<UniquePtr<FontFaceData>> faces;
    // Cached fallback lists per size. GetFallbackHandles returns references into this map, and
    // AddFace extends those lists in place.
    UnorderedMap<int, Vector<FontFaceHandle*>> fallbacks_by_size;

    FontFaceHandle* Sized(FontFaceData& data, int size) {
        // operator[] inserts an empty slot on the first request, so each size is built once per
        // face and then reused.
        auto& slot = data.sizes[size];
        if (!slot) slot = MakeUnique<FontFaceHandle>(data.face, size);
        return slot.get();
    }
};

FontDatabase::FontDatabase() : impl(MakeUnique<Impl>()) {
    // Bumped even when FreeType fails to start, so anything cached against an earlier database is
    // seen as stale.
    ++font_generation;
    if (FT_Init_FreeType(&impl->library) != 0) {
        Log::Message(Log::LT_ERROR, "Failed to initialise the FreeType library; no text will be drawn.");
        // With no library, AddFace refuses every face, so the database stays empty and FreeType is
        // never called.
        impl->library = nullptr;
    }
}

FontDatabase::~FontDatabase() {
    ++font_generation;
    for (auto& data : impl->faces) {
        // The sized handles are destroyed before FT_Done_Face, since each one uses the face.
        data->sizes.clear();
        if (data->face) FT_Done_Face(data->face);
    }
    impl->faces.clear();
    if (impl->library) FT_Done_FreeType(impl->library);
}

bool FontDatabase::LoadFace(const String& file_path, bool fallback_face, Style::FontWeight weight) {
    FileInterface* files = GetCoreState().file_interface;
    const size_t before = impl->faces.size();
    const byte* in_place = nullptr;
    size_t in_place_size = 0;
    bool loaded = false;
    // The in-place path needs both a non-null pointer and a non-zero size; otherwise the file is
    // read into a copy.
    if (files && files->GetFileInPlace(file_path, in_place, in_place_size) && in_place && in_place_size > 0) {
        loaded = AddFace(in_place, in_place_size, String(), String(), Style::FontStyle::Normal, weight, fallback_face);
    } else {
        String bytes;
        if (!files || !files->LoadFile(file_path, bytes) || bytes.empty()) {
            Log::Message(Log::LT_ERROR, "Failed to load font face from '%s': the file could not be read.",
                         file_path.c_str());
            return false;
        }
        // The bytes move into the face record, so the memory FreeType reads lives as long as the
        // face.
        loaded = AddFace(nullptr, 0, std::move(bytes), String(), Style::FontStyle::Normal, weight, fallback_face);
    }
    // A failed AddFace adds no face, so the file path is logged here as well.
    if (!loaded && impl->faces.size() == before)
        Log::Message(Log::LT_ERROR, "Failed to load font face from '%s'.", file_path.c_str());
    return loaded;
}

bool FontDatabase::LoadFace(const byte* data, size_t size, const String& family, Style::FontStyle style,
                            Style::FontWeight weight, bool fallback_face) {
    return AddFace(data, size, String(), family, style, weight, fallback_face);
}

// The face reads owned_bytes when they are not empty (kept with the face), else data in place.
bool FontDatabase::AddFace(const byte* data_bytes, size_t byte_count, String owned_bytes, const String& family,
                           Style::FontStyle style, Style::FontWeight weight, bool fallback_face) {
    if (!impl->library) return false;
    auto data = MakeUnique<FontFaceData>();
    data->owned_bytes = std::move(owned_bytes);
    // A non-empty copy takes precedence over any data pointer passed in.
    if (!data->owned_bytes.empty()) {
        data_bytes = reinterpret_cast<const byte*>(data->owned_bytes.data());
        byte_count = data->owned_bytes.size();
    }
    if (!data_bytes || byte_count == 0) return false;
    // Face index 0 only: from a collection file just the first face is read.
    if (FT_New_Memory_Face(impl->library, data_bytes, FT_Long(byte_count), 0, &data->face) != 0) {
        Log::Message(Log::LT_ERROR, "FreeType could not read the font face data.");
        return false;
    }
    FT_Face face = data->face;
    // Without a default charmap the Unicode one is selected, so characters can be looked up by
    // code point.
    if (!face->charmap) FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (family.empty()) {
        // The family is lower-cased so matching ignores case; a face without a name gets an empty
        // family.
        data->family = StringUtilities::ToLower(face->family_name ? face->family_name : "");
        data->style = (face->style_flags & FT_STYLE_FLAG_ITALIC) ? Style::FontStyle::Italic : Style::FontStyle::Normal;
    } else {
        data->family = StringUtilities::ToLower(family);
        data->style = style;
    }
    if (weight == Style::FontWeight::Auto) {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // An OS/2 weight class within 1 to 1000 is used as is (700 becomes weight 700); otherwise
        // the bold style flag picks Bold or Normal.
        if (os2 && os2->usWeightClass >= 1 && os2->usWeightClass <= 1000)
            data->weight = Style::FontWeight(os2->usWeightClass);
        else
            data->weight =
                (face->style_flags & FT_STYLE_FLAG_BOLD) ? Style::FontWeight::Bold : Style::FontWeight::Normal;
    } else {
        data->weight = weight;
    }
    data->fallback = fallback_face;
    // The reference is taken before the move; the heap object itself does not move with the
    // unique_ptr.
    FontFaceData& added = *data;
    impl->faces.push_back(std::move(data));
    ++font_generation;
    // Lists already handed out stay valid: a new fallback face joins each of them at the end.
    if (fallback_face)
        for (auto& [size, list] : impl->fallbacks_by_size)
            if (size > 0) list.push_back(impl->Sized(added, size));
    return true;
}

FontFaceHandle* FontDatabase::GetFaceHandle(const String& family, Style::FontStyle style, Style::FontWeight weight,
                                            int size) {
    if (size <= 0 || family.empty()) return nullptr;
    const String wanted = StringUtilities::ToLower(StringUtilities::StripWhitespace(family));
    // Auto counts as 400. Only a strictly smaller distance replaces the best, so ties keep the
    // face loaded first: asking for 500 between faces of 400 and 600 picks whichever of them was
    // loaded earlier.
    const int want_weight = weight == Style::FontWeight::Auto ? 400 : int(weight);
    FontFaceData* best = nullptr;
    int best_distance = 0;
    for (auto& data : impl->faces) {
        // The style must match exactly: an italic request never settles for a normal face.
        if (data->family != wanted || data->style != style) continue;
        const int distance = std::abs(int(data->weight) - want_weight);
        if (!best || distance < best_distance) {
            best = data.get();
            best_distance = distance;
        }
    }
    return best ? impl->Sized(*best, size) : nullptr;
}

const Vector<FontFaceHandle*>& FontDatabase::GetFallbackHandles(int size) {
    auto it = impl->fallbacks_by_size.find(size);
    if (it != impl->fallbacks_by_size.end()) return it->second;
    // An entry is stored even for sizes of zero or below and is left empty, so repeated calls
    // return the same list.
    Vector<FontFaceHandle*>& list = impl->fallbacks_by_size[size];
    if (size > 0)
        for (auto& data : impl->faces)
            if (data->fallback) list.push_back(impl->Sized(*data, size));
    return list;
}

Vector<const byte*> FontDatabase::GetFaceMemory() const {
    Vector<const byte*> out;
    // stream->base is the memory FreeType reads, or null when the stream has none.
    for (const auto& data : impl->faces) out.push_back(data->face->stream ? data->face->stream->base : nullptr);
    return out;
}

void FontDatabase::ReleaseTextures(RenderInterface* render_interface) {
    // Covers every sized handle of every face, fallback or not.
    for (auto& data : impl->faces)
        for (auto& [size, handle] : data->sizes) handle->ReleaseTextures(render_interface);
}

}  // namespace Rml
