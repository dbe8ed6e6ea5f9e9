#pragma once
// Loaded font faces, matching of family/style/weight, and the sized face handles used for text.

#include "RmlUi/Core/ComputedValues.h"
#include "RmlUi/Core/Types.h"

namespace Rml {

class FontFaceHandle;
struct FontFaceData;

// Bumped when a database is made or destroyed and when a face is added: resolved faces go stale.
inline uint64_t font_generation = 0;

class FontDatabase {
public:
    FontDatabase();
    ~FontDatabase();

    // Reads the file through the file interface; family, style and weight come from the face.
    bool LoadFace(const String& file_path, bool fallback_face, Style::FontWeight weight);
    bool LoadFace(String data, const String& family, Style::FontStyle style, Style::FontWeight weight,
                  bool fallback_face);

    // The face of the family (case-insensitive) with exactly the style and the nearest weight, at the
    // size truncated to an integer; null when no face matches.
    FontFaceHandle* GetFaceHandle(const String& family, Style::FontStyle style, Style::FontWeight weight, int size);
    // The fallback faces at the size, in load order.
    const Vector<FontFaceHandle*>& GetFallbackHandles(int size);

    void ReleaseTextures(RenderInterface* render_interface);

private:
    struct Impl;
    UniquePtr<Impl> impl;
};

}  // namespace Rml
