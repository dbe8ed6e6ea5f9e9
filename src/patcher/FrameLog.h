#pragma once

// For tests and benchmarks that watch the main loop from outside: when the environment variable
// RUNEVA_FRAME_LOG names a file, every pass appends one line "<steady ns> <passes> <frames drawn>"
// to it and flushes. Without the variable nothing is opened or written.

#include <cstdint>
#include <cstdio>
#include <memory>

class FrameLog
{
public:
    // None unless RUNEVA_FRAME_LOG is set and its file can be created.
    static std::unique_ptr<FrameLog> FromEnvironment();
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    void Pass(int64_t steadyNs, uint64_t framesDrawn);

private:
    explicit FrameLog(std::FILE* file) : out(file) {}

    std::FILE* out;
    uint64_t passes = 0;
};
