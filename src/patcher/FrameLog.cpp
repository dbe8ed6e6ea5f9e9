/*
 * Optional per-pass log, enabled by RUNEVA_FRAME_LOG: each Pass writes steady time in nanoseconds,
 * the pass count and the frames drawn as one line, flushed at once.
 */
#include "patcher/FrameLog.h"

#include <cstdlib>

std::unique_ptr<FrameLog> FrameLog::FromEnvironment()
{
    const char* path = std::getenv("RUNEVA_FRAME_LOG");
    // An unset or empty variable, or a file that cannot be opened, gives no log.
    if (path == nullptr || *path == '\0')
        return nullptr;
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr)
        return nullptr;
    return std::unique_ptr<FrameLog>(new FrameLog(file));
}

FrameLog::~FrameLog()
{
    std::fclose(out);
}

void FrameLog::Pass(int64_t steadyNs, uint64_t framesDrawn)
{
    // The first line written carries pass count 1.
    ++passes;
    std::fprintf(out, "%lld %llu %llu\n", static_cast<long long>(steadyNs),
                 static_cast<unsigned long long>(passes), static_cast<unsigned long long>(framesDrawn));
    std::fflush(out);
}
