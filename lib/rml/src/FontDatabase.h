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

    // Reads the file through the file interface, in place where the interface holds it in memory,
    // else from a copy the face keeps; family, style and weight come from the face.
    bool LoadFace(const String& file_path, bool fallback_face, Style::FontWeight weight);
    // Reads the face from the caller's bytes in place: they must stay valid while the database
    // lives. An empty family takes family and style from the face.
    bool LoadFace(const byte* data, size_t size, const String& family, Style::FontStyle style, Style::FontWeight weight,
                  bool fallback_face);

    // The face of the family (case-insensitive) with exactly the style and the nearest weight, at the
    // size truncated to an integer; null when no face matches.
    FontFaceHandle* GetFaceHandle(const String& family, Style::FontStyle style, Style::FontWeight weight, int size);
    // The fallback faces at the size, in load order.
    const Vector<FontFaceHandle*>& GetFallbackHandles(int size);

    void ReleaseTextures(RenderInterface* render_interface);

    // Where FreeType reads each loaded face's bytes, in load order.
    Vector<const byte*> GetFaceMemory() const;

private:
    bool AddFace(const byte* data, size_t byte_count, String owned_bytes, const String& family, Style::FontStyle style,
                 Style::FontWeight weight, bool fallback_face);

    struct Impl;
    UniquePtr<Impl> impl;
};

}  // namespace Rml
