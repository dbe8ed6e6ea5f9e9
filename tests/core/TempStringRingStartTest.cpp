// Runs in a process of its own, so that these are the first claims the ring sees.

#include "core/TempStringRing.h"

#include <gtest/gtest.h>

namespace
{

TEST(TempStringRingFromStart, HandsOutBuffersInTurnAndThe129thClaimIsBufferZero)
{
    char* first = tempBuffer();
    for (std::size_t n = 1; n < TempStringRing::kBufferCount; ++n)
        ASSERT_EQ(tempBuffer(), first + n * TempStringRing::kBufferSize) << "claim " << n + 1;
    EXPECT_EQ(tempBuffer(), first);                                          // the 129th claim
    EXPECT_EQ(tempToLower("x").data(), first + TempStringRing::kBufferSize); // and on in turn
}

} // namespace
