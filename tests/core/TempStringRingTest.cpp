/*
 * Tests the ring of fixed-size scratch buffers behind tempFormat, tempReplaceAll, tempToUpper and
 * tempToLower, each of which claims a buffer through tempBuffer and returns a string_view into it.
 * The checks cover the NUL after every result and the cap of kBufferSize − 1 characters. They also
 * check that a result survives until the ring comes round to its buffer again, and that concurrent
 * claims from several threads never share a buffer.
 */
#include "core/TempStringRing.h"

#include <algorithm>
#include <barrier>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

// One byte of each buffer is left for the terminating NUL.
constexpr std::size_t kMax = TempStringRing::kBufferSize - 1; // 4096 characters

// Every result is followed by a NUL in its buffer.
void ExpectTerminated(std::string_view v)
{
    // Reading one past the view stays inside the buffer because no result exceeds kMax characters.
    EXPECT_EQ(v.data()[v.size()], '\0');
}

TEST(TempFormat, FormatsLikeVsnprintf)
{
    EXPECT_EQ(tempFormat("%s has %d files (%.2f MiB)", "patch", 3, 1.5), "patch has 3 files (1.50 MiB)");
    EXPECT_EQ(tempFormat(""), "");
    EXPECT_EQ(tempFormat("100%%"), "100%");
    ExpectTerminated(tempFormat("%05d", 42));
    EXPECT_EQ(tempFormat("%05d", 42), "00042");
}

TEST(TempFormat, FormatEndsAtItsFirstNulOrTheEndOfTheView)
{
    // A view of length 2 covers only "%d", so " and more" is never read. In the second call an
    // embedded NUL ends the format after "a%d", and the surplus argument 2 is ignored.
    EXPECT_EQ(tempFormat(std::string_view("%d and more", 2), 7), "7");
    EXPECT_EQ(tempFormat(std::string_view("a%d\0%d", 6), 1, 2), "a1");
}

TEST(TempFormat, LongOutputIsCutTo4096Characters)
{
    // "%5000d" makes 4999 spaces and then '1'; cut to 4096 characters, the last one kept is a
    // space.
    const auto v = tempFormat("%5000d", 1);
    EXPECT_EQ(v.size(), kMax);
    EXPECT_EQ(v.data()[kMax], '\0');
    EXPECT_EQ(v.back(), ' ');

    // "%4096d" makes 4095 spaces and '1', exactly kMax, so nothing is lost.
    const auto exact = tempFormat("%4096d", 1);
    EXPECT_EQ(exact.size(), kMax);
    EXPECT_EQ(exact.back(), '1');
}

TEST(TempFormat, FailedFormattingGivesAnEmptyView)
{
    // In the "C" locale a wide character beyond ASCII cannot be converted.
    const auto v = tempFormat("x%lsy", L"\u00e9");
    // A failed conversion yields an empty view that still points at a NUL.
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(v.data()[0], '\0');
}

TEST(TempReplaceAll, ReplacesLeftToRightWithoutOverlap)
{
    struct Case
    {
        std::string text, pattern, replacement, expected;
    } cases[] = {
        {.text = "aXbXc", .pattern = "X", .replacement = "--", .expected = "a--b--c"},
        {.text = "xa",
         .pattern = "ab",
         .replacement = "Z",
         .expected = "xa"}, // the pattern does not fit at the end
        {.text = "abab", .pattern = "ab", .replacement = "", .expected = ""},
        {.text = "abc", .pattern = "", .replacement = "Z", .expected = "abc"}, // empty pattern: a copy
        {.text = "aaa", .pattern = "aa", .replacement = "b", .expected = "ba"},
        {.text = "", .pattern = "a", .replacement = "b", .expected = ""},
        {.text = "aab",
         .pattern = "ab",
         .replacement = "X",
         .expected = "aX"}, // a partial match moves on by one byte
        {.text = "$[[KEY]]$ and $[[KEY]]$",
         .pattern = "$[[KEY]]$",
         .replacement = "value",
         .expected = "value and value"},
        {.text = std::string("a\0b", 3),
         .pattern = std::string("\0", 1),
         .replacement = "-",
         .expected = "a-b"},
    };
    for (const auto& c : cases)
    {
        // Matches are found from the left and the scan resumes after each one, so "aaa" with "aa"
        // replaced by "b" gives "b" and then the leftover "a".
        const auto v = tempReplaceAll(c.text, c.pattern, c.replacement);
        EXPECT_EQ(v, c.expected) << "'" << c.text << "' '" << c.pattern << "' -> '" << c.replacement << "'";
        EXPECT_EQ(v.data()[v.size()], '\0');
    }
}

TEST(TempReplaceAll, ResultIsCutTo4096Characters)
{
    struct Case
    {
        const char* why;
        std::string text, pattern, replacement;
    } cases[] = {
        {.why = "growing replacements", .text = std::string(3000, 'x'), .pattern = "x", .replacement = "ab"},
        {.why = "long plain text", .text = std::string(5000, 'q'), .pattern = "x", .replacement = "ab"},
        {.why = "empty pattern copy", .text = std::string(5000, 'q'), .pattern = "", .replacement = "ab"},
        {.why = "replacement cut in the middle",
         .text = std::string(4095, 'q') + "x",
         .pattern = "x",
         .replacement = "ABC"},
    };
    for (const auto& c : cases)
    {
        const auto v = tempReplaceAll(c.text, c.pattern, c.replacement);
        // Every case must come out at exactly kMax, whether the overflow comes from growth, a long
        // unmatched text or the empty-pattern copy.
        ASSERT_EQ(v.size(), kMax) << c.why;
        EXPECT_EQ(v.data()[kMax], '\0') << c.why;
    }
    const auto cut = tempReplaceAll(std::string(4095, 'q') + "x", "x", "ABC");
    // 4095 'q' plus the first byte of "ABC" fill 4096, so the replacement is cut partway and ends
    // in 'A'.
    EXPECT_EQ(cut.back(), 'A');
    // 3000 "ab" pairs would make 6000 characters; the kept 4096 end at index 4095, and from even
    // index 4090 the tail reads "ababab".
    EXPECT_EQ(tempReplaceAll(std::string(3000, 'x'), "x", "ab").substr(4090), "ababab");
}

TEST(TempCase, ChangesOnlyAsciiLetters)
{
    // Bytes 0xE9 and 0xC9 lie outside ASCII and pass unchanged. The neighbours of the letter
    // ranges ('@', '[', '`', '{') show that only A–Z and a–z change.
    EXPECT_EQ(tempToUpper("abc\xE9"), "ABC\xE9");
    EXPECT_EQ(tempToLower("ABC\xC9"), "abc\xC9");
    EXPECT_EQ(tempToLower("Mixed-Case_09 @[`{"), "mixed-case_09 @[`{");
    EXPECT_EQ(tempToUpper("Mixed-Case_09 @[`{"), "MIXED-CASE_09 @[`{");
    EXPECT_EQ(tempToLower(""), "");
    EXPECT_EQ(tempToUpper(std::string("a\0b", 3)), std::string("A\0B", 3));

    // Case changes are capped the same way: 5000 characters become kMax, still NUL-terminated.
    const auto cut = tempToUpper(std::string(5000, 'z'));
    EXPECT_EQ(cut, std::string(kMax, 'Z'));
    EXPECT_EQ(cut.data()[kMax], '\0');
}

TEST(TempStringRing, ResultStaysUntouchedFor127FurtherClaims)
{
    const auto kept = tempFormat("kept %d", 1);
    // 127 further claims each fill a whole buffer with 'x'; none of them may land on the kept one.
    for (std::size_t n = 0; n < TempStringRing::kBufferCount - 1; ++n)
        std::memset(tempBuffer(), 'x', TempStringRing::kBufferSize);
    EXPECT_EQ(kept, "kept 1");
    EXPECT_EQ(tempBuffer(), kept.data()); // the 128th later claim takes it again
}

TEST(TempStringRing, ClaimsInFlightOnSeveralThreadsAreDistinct)
{
    constexpr int kThreads = 8;
    // Eight threads of 16 claims each hold all 128 buffers at once in every round.
    constexpr std::size_t kPerThread = TempStringRing::kBufferCount / kThreads;
    constexpr int kRounds = 50; // the counter passes the end of the ring many times
    std::vector<std::vector<char*>> claimed(kThreads);
    std::barrier sync(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    std::vector<char*> mine;
                    for (std::size_t n = 0; n < kPerThread; ++n)
                    {
                        char* b = tempBuffer();
                        // Filling the buffer with the thread's own letter lets a later read detect
                        // another thread writing there.
                        std::memset(b, 'a' + t, TempStringRing::kBufferSize);
                        mine.push_back(b);
                    }
                    sync.arrive_and_wait(); // all 128 claims of the round are in flight
                    for (char* b : mine)
                        if (b[0] != 'a' + t || b[TempStringRing::kBufferSize - 1] != 'a' + t)
                            ADD_FAILURE() << "a buffer was handed to two threads at once";
                    if (round == kRounds - 1)
                        claimed[static_cast<std::size_t>(t)] = mine;
                    sync.arrive_and_wait(); // nobody claims again before everyone has checked
                }
            });
    for (auto& th : threads)
        th.join();
    std::set<char*> distinct;
    for (const auto& list : claimed)
        distinct.insert(list.begin(), list.end());
    // In the last round the 128 buffers held at once are all distinct, so together they cover the
    // whole ring.
    EXPECT_EQ(distinct.size(), TempStringRing::kBufferCount);
}

} // namespace
