#pragma once

#include <cstdint>
#include <string>

// Reads a file for a resource: the embedded tree first, then, only for a path whose second
// character is ':' (a drive path such as C:\game\a.png), the disk. On true, data is a malloc'd
// buffer of size bytes that the caller takes over; on false nothing needs freeing.
bool DefaultFileLoader(const std::string& path, void*& data, uint64_t& size);
