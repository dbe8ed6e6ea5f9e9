/*
 * Tests VirtualFile, a byte vector with a read position. Read copies at most the bytes left and
 * advances the position. Seek moves it from the start, the current position or the end, and
 * refuses any target outside 0 to size. TenBytes gives each case a fresh file holding the bytes 0
 * to 9.
 */
#include "ui/bridge/VirtualFile.h"

#include <gtest/gtest.h>
#include <limits>

namespace
{

VirtualFile TenBytes()
{
    VirtualFile f;
    for (uint8_t b = 0; b < 10; ++b)
        f.bytes.push_back(b);
    return f;
}

TEST(VirtualFile, ReadStopsAtTheEnd)
{
    VirtualFile f = TenBytes();
    uint8_t buffer[16] = {};
    EXPECT_EQ(f.Read(buffer, 4), 4u);
    EXPECT_EQ(buffer[3], 3);
    // After four bytes only six remain; they land at the start of the buffer, so buffer[0] is 4
    // and buffer[5] is 9.
    EXPECT_EQ(f.Read(buffer, 16), 6u);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[5], 9);
    EXPECT_EQ(f.position, 10u);
    // A marker byte shows that a read at the end returns 0 and writes nothing.
    buffer[0] = 0xAA;
    EXPECT_EQ(f.Read(buffer, 16), 0u);
    EXPECT_EQ(buffer[0], 0xAA);
    EXPECT_EQ(f.Read(buffer, 0), 0u);
}

TEST(VirtualFile, SeekRules)
{
    struct Row
    {
        uint64_t from;
        int32_t offset;
        int32_t origin;
        bool ok;
        uint64_t to;
        const char* why;
    };
    // Origins 0, 1 and 2 mean start, current position and end. A target equal to the size is
    // allowed but one past it is not, and a refused seek leaves the position where it was. Any
    // other origin returns true without moving. The most negative offset from 0 lands far before
    // the start and is refused.
    const Row rows[] = {
        {.from = 3, .offset = 0, .origin = 0, .ok = true, .to = 0, .why = "start"},
        {.from = 3, .offset = 10, .origin = 0, .ok = true, .to = 10, .why = "start, exactly the size"},
        {.from = 3, .offset = 11, .origin = 0, .ok = false, .to = 3, .why = "start, one past the size"},
        {.from = 3, .offset = -1, .origin = 0, .ok = false, .to = 3, .why = "start, negative"},
        {.from = 5, .offset = -5, .origin = 1, .ok = true, .to = 0, .why = "back to the start"},
        {.from = 5, .offset = -6, .origin = 1, .ok = false, .to = 5, .why = "back before the start"},
        {.from = 5, .offset = 5, .origin = 1, .ok = true, .to = 10, .why = "forward to the end"},
        {.from = 5, .offset = 6, .origin = 1, .ok = false, .to = 5, .why = "forward past the end"},
        {.from = 2, .offset = 0, .origin = 2, .ok = true, .to = 10, .why = "end"},
        {.from = 2, .offset = -4, .origin = 2, .ok = true, .to = 6, .why = "from the end, backwards"},
        {.from = 2, .offset = 1, .origin = 2, .ok = false, .to = 2, .why = "from the end, past it"},
        {.from = 2,
         .offset = -11,
         .origin = 2,
         .ok = false,
         .to = 2,
         .why = "from the end, before the start"},
        {.from = 4,
         .offset = 99,
         .origin = 3,
         .ok = true,
         .to = 4,
         .why = "unknown origin keeps the position"},
        {.from = 4,
         .offset = 0,
         .origin = -1,
         .ok = true,
         .to = 4,
         .why = "negative origin keeps the position"},
        {.from = 0,
         .offset = std::numeric_limits<int32_t>::min(),
         .origin = 1,
         .ok = false,
         .to = 0,
         .why = "extreme offset"},
    };
    for (const Row& r : rows)
    {
        VirtualFile f = TenBytes();
        f.position = r.from;
        EXPECT_EQ(f.Seek(r.offset, r.origin), r.ok) << r.why;
        EXPECT_EQ(f.position, r.to) << r.why;
    }
}

TEST(VirtualFile, EmptyFile)
{
    VirtualFile f;
    uint8_t b = 0;
    EXPECT_EQ(f.Read(&b, 1), 0u);
    // In an empty file the end is position 0, so seeking there succeeds while offset 1 from the
    // start fails.
    EXPECT_TRUE(f.Seek(0, 2));
    EXPECT_FALSE(f.Seek(1, 0));
    EXPECT_EQ(f.position, 0u);
}

} // namespace
