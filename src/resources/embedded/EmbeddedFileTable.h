#pragma once

#include <cstddef>
#include <cstdint>

// One embedded file as the build lays it out: its full path in the tree and its bytes.
struct EmbeddedFileData
{
    const char* path;
    const uint8_t* begin;
    const uint8_t* end;
};

// Every embedded file, in the order the tree adds them.
extern const EmbeddedFileData g_embeddedFileTable[];
extern const size_t g_embeddedFileCount;

// A font face of the tree that the window loads at start-up; a fallback face serves characters
// that no other face has.
struct EmbeddedFontFace
{
    const char* path;
    bool fallback;
};

// The faces the window loads, in the order it loads them.
extern const EmbeddedFontFace g_startupFontFaces[];
extern const size_t g_startupFontFaceCount;
