/*
 * Tests the two splitters with case tables. Split breaks text at any byte of a delimiter set,
 * drops empty pieces and replaces what the list held. splitView breaks at a whole delimiter
 * string, keeps empty pieces, appends to the list and returns views into the text.
 */
#include "core/Split.h"

#include <gtest/gtest.h>

namespace
{

using Pieces = std::vector<std::string>;

// Each byte of the delimiter string separates on its own. Runs of separators, and separators at
// either end, leave no empty piece, and a NUL byte counts like any other.
TEST(Split, CutsAtAnyDelimiterByteAndDropsEmptyPieces)
{
    struct Case
    {
        std::string text, delimiters;
        Pieces expected;
    } cases[] = {
        {.text = "\nab\n\ncd\n", .delimiters = "\n", .expected = {"ab", "cd"}},
        {.text = "", .delimiters = "\n", .expected = {}},
        {.text = "abc", .delimiters = "", .expected = {"abc"}},
        {.text = "", .delimiters = "", .expected = {}},
        {.text = "a,b;c", .delimiters = ",;", .expected = {"a", "b", "c"}},
        {.text = "a,b;c",
         .delimiters = ";,;,",
         .expected = {"a", "b", "c"}}, // a set: order and repetition do not matter
        {.text = "a\r\nb",
         .delimiters = "\n",
         .expected = {"a\r", "b"}}, // a carriage return is an ordinary byte
        {.text = "\n\n\n", .delimiters = "\n", .expected = {}},
        {.text = "x", .delimiters = "\n", .expected = {"x"}},
        {.text = "one two", .delimiters = "\n", .expected = {"one two"}},
        {.text = std::string("a\0b", 3), .delimiters = std::string("\0", 1), .expected = {"a", "b"}},
    };
    for (const auto& c : cases)
    {
        // Prefilled so the comparison also shows that Split empties the list first: "left over"
        // never survives into the result.
        Pieces out = {"left over"};
        Split(out, c.text, c.delimiters);
        EXPECT_EQ(out, c.expected) << "'" << c.text << "' at '" << c.delimiters << "'";
    }
}

// An empty text or an empty delimiter yields one piece, the whole text. Otherwise n delimiters
// give n+1 pieces, so a trailing one adds an empty last piece: "a;" gives "a" and "".
TEST(SplitView, CutsAtWholeDelimiterAndKeepsEmptyPieces)
{
    struct Case
    {
        std::string_view text, delimiter;
        std::vector<std::string_view> expected;
    } cases[] = {
        {.text = "a;1;2", .delimiter = ";", .expected = {"a", "1", "2"}},
        {.text = "a;1;2;", .delimiter = ";", .expected = {"a", "1", "2", ""}},
        {.text = "a;b;;c", .delimiter = ";", .expected = {"a", "b", "", "c"}},
        {.text = "a;", .delimiter = ";", .expected = {"a", ""}},
        {.text = ";", .delimiter = ";", .expected = {"", ""}},
        {.text = "", .delimiter = ";", .expected = {""}},
        {.text = "x;y", .delimiter = "", .expected = {"x;y"}},
        {.text = "", .delimiter = "", .expected = {""}},
        {.text = "plain", .delimiter = ";", .expected = {"plain"}},
        {.text = "a::b", .delimiter = "::", .expected = {"a", "b"}},
        {.text = "a:b", .delimiter = "::", .expected = {"a:b"}},
        {.text = ":", .delimiter = "::", .expected = {":"}}, // delimiter longer than the text
        {.text = "a:::b",
         .delimiter = "::",
         .expected = {"a", ":b"}}, // found left to right, never overlapping
        {.text = "::", .delimiter = "::", .expected = {"", ""}},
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
            // Together with the start check, this shows each view lies inside c.text itself rather
            // than in storage owned by the list.
            EXPECT_LE(piece.data() + piece.size(), c.text.data() + c.text.size());
        }
    }
}

// Unlike Split, splitView keeps earlier entries: "kept" stays first and the new pieces follow it.
TEST(SplitView, AppendsToWhatTheListHolds)
{
    std::vector<std::string_view> out = {"kept"};
    splitView(out, "a;b", ";");
    EXPECT_EQ(out, (std::vector<std::string_view>{"kept", "a", "b"}));
}

} // namespace
