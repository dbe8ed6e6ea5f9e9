#pragma once

// Shared pieces of the resource tests: a headless renderer for the whole run, a private working
// directory for drive-path files, and small image files written by hand.

#include "TempDir.h"

#include <bgfx/bgfx.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace restest
{

// Ends a frame after every test, as the launcher does every pass: destroyed texture handles
// are only free again after a frame.
class FrameAfterEachTest : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override { bgfx::frame(); }
};

// bgfx on its no-op back-end, without a window, for every test of the executable.
class NoopRendererEnvironment : public ::testing::Environment
{
public:
    NoopRendererEnvironment()
    {
        ::testing::UnitTest::GetInstance()->listeners().Append(new FrameAfterEachTest);
    }

    void SetUp() override
    {
        bgfx::Init init;
        init.type = bgfx::RendererType::Noop;
        init.resolution.width = 0;
        init.resolution.height = 0;
        ASSERT_TRUE(bgfx::init(init));
    }
    void TearDown() override
    {
        bgfx::frame();
        bgfx::shutdown();
    }
};

// Every test runs in a fresh, empty working directory, so that drive paths such as "C:a.json"
// (a file of that very name here) resolve to files the test wrote.
class TempWorkingDirectory
{
    testsupport::TempDir dir_{"runeva-resources-"};
    testsupport::ScopedChdir chdir_{dir_.path()};
};

inline void WriteFile(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    WriteFile(name, std::string(bytes.begin(), bytes.end()));
}

// An uncompressed 32-bit TGA, top row first, every pixel the given RGBA.
inline std::vector<uint8_t> MakeTga(uint16_t width, uint16_t height, uint32_t rgba = 0xff0000ffu)
{
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2; // truecolour
    bytes[12] = static_cast<uint8_t>(width);
    bytes[13] = static_cast<uint8_t>(width >> 8);
    bytes[14] = static_cast<uint8_t>(height);
    bytes[15] = static_cast<uint8_t>(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28; // top-left origin, 8 alpha bits
    for (uint32_t i = 0; i < uint32_t{width} * height; ++i)
    {
        bytes.push_back(static_cast<uint8_t>(rgba >> 8));  // B
        bytes.push_back(static_cast<uint8_t>(rgba >> 16)); // G
        bytes.push_back(static_cast<uint8_t>(rgba >> 24)); // R
        bytes.push_back(static_cast<uint8_t>(rgba));       // A
    }
    return bytes;
}

} // namespace restest
