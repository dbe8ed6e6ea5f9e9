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
    EXPECT_EQ(f.Read(buffer, 16), 6u);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[5], 9);
    EXPECT_EQ(f.position, 10u);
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
    const Row rows[] = {
        {3, 0, 0, true, 0, "start"},
        {3, 10, 0, true, 10, "start, exactly the size"},
        {3, 11, 0, false, 3, "start, one past the size"},
        {3, -1, 0, false, 3, "start, negative"},
        {5, -5, 1, true, 0, "back to the start"},
        {5, -6, 1, false, 5, "back before the start"},
        {5, 5, 1, true, 10, "forward to the end"},
        {5, 6, 1, false, 5, "forward past the end"},
        {2, 0, 2, true, 10, "end"},
        {2, -4, 2, true, 6, "from the end, backwards"},
        {2, 1, 2, false, 2, "from the end, past it"},
        {2, -11, 2, false, 2, "from the end, before the start"},
        {4, 99, 3, true, 4, "unknown origin keeps the position"},
        {4, 0, -1, true, 4, "negative origin keeps the position"},
        {0, std::numeric_limits<int32_t>::min(), 1, false, 0, "extreme offset"},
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
    EXPECT_TRUE(f.Seek(0, 2));
    EXPECT_FALSE(f.Seek(1, 0));
    EXPECT_EQ(f.position, 0u);
}

} // namespace
