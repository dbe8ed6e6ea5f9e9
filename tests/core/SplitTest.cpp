#include "core/Split.h"

#include <gtest/gtest.h>

namespace
{

using Pieces = std::vector<std::string>;

TEST(Split, CutsAtAnyDelimiterByteAndDropsEmptyPieces)
{
    struct Case
    {
        std::string text, delimiters;
        Pieces expected;
    } cases[] = {
        {"\nab\n\ncd\n", "\n", {"ab", "cd"}},
        {"", "\n", {}},
        {"abc", "", {"abc"}},
        {"", "", {}},
        {"a,b;c", ",;", {"a", "b", "c"}},
        {"a,b;c", ";,;,", {"a", "b", "c"}}, // a set: order and repetition do not matter
        {"a\r\nb", "\n", {"a\r", "b"}},     // a carriage return is an ordinary byte
        {"\n\n\n", "\n", {}},
        {"x", "\n", {"x"}},
        {"one two", "\n", {"one two"}},
        {std::string("a\0b", 3), std::string("\0", 1), {"a", "b"}},
    };
    for (const auto& c : cases)
    {
        Pieces out = {"left over"};
        Split(out, c.text, c.delimiters);
        EXPECT_EQ(out, c.expected) << "'" << c.text << "' at '" << c.delimiters << "'";
    }
}

TEST(SplitView, CutsAtWholeDelimiterAndKeepsEmptyPieces)
{
    struct Case
    {
        std::string_view text, delimiter;
        std::vector<std::string_view> expected;
    } cases[] = {
        {"a;1;2", ";", {"a", "1", "2"}},
        {"a;1;2;", ";", {"a", "1", "2", ""}},
        {"a;b;;c", ";", {"a", "b", "", "c"}},
        {"a;", ";", {"a", ""}},
        {";", ";", {"", ""}},
        {"", ";", {""}},
        {"x;y", "", {"x;y"}},
        {"", "", {""}},
        {"plain", ";", {"plain"}},
        {"a::b", "::", {"a", "b"}},
        {"a:b", "::", {"a:b"}},
        {":", "::", {":"}},           // delimiter longer than the text
        {"a:::b", "::", {"a", ":b"}}, // found left to right, never overlapping
        {"::", "::", {"", ""}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string_view> out;
        splitView(out, c.text, c.delimiter);
        EXPECT_EQ(out, c.expected) << "'" << c.text << "' at '" << c.delimiter << "'";
        for (const auto piece : out)
        {
            // Every piece points into the text.
            EXPECT_GE(piece.data(), c.text.data());
            EXPECT_LE(piece.data() + piece.size(), c.text.data() + c.text.size());
        }
    }
}

TEST(SplitView, AppendsToWhatTheListHolds)
{
    std::vector<std::string_view> out = {"kept"};
    splitView(out, "a;b", ";");
    EXPECT_EQ(out, (std::vector<std::string_view>{"kept", "a", "b"}));
}

} // namespace
