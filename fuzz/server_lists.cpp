// Input: a download-server answer, read as the version text, the patch list and the delete list.
// Checks what the readers promise: patch-list names are safe relative paths, skipped lines come
// in order with names from the body, delete-list lines are non-empty and come from the body,
// numbers stay in range.
#include "update/ServerLists.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);

    (void)ReadVersionText(body);
    if (auto value = ReadNumberField(body, 1000); value && *value > 1000)
        std::abort();

    std::vector<PatchEntry> entries;
    std::size_t lastSkipped = 0;
    ParsePatchList(body, entries,
                   [&](const SkippedLine& line)
                   {
                       if (line.number <= lastSkipped)
                           std::abort();
                       lastSkipped = line.number;
                       if (!line.name.empty() &&
                           (line.name.data() < body.data() ||
                            line.name.data() + line.name.size() > body.data() + body.size()))
                           std::abort();
                   });
    for (const PatchEntry& entry : entries)
    {
        if (!IsSafeRelativeName(entry.name) || entry.name.find('\n') != std::string::npos)
            std::abort();
        if (entry.needsDownload)
            std::abort();
        const auto path = NameToPath(entry.name);
        if (path.is_absolute() || path.has_root_path())
            std::abort();
        for (const auto& part : path)
            if (part == "..")
                std::abort();
    }

    std::vector<std::string> lines;
    ParseDeleteList(body, lines);
    for (const std::string& line : lines)
        if (line.empty() || line.find('\n') != std::string::npos || body.find(line) == std::string::npos)
            std::abort();
    return 0;
}
