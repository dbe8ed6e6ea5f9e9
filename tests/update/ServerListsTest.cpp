// Reading the server's answers: version text, number fields, patch list, delete list.

#include "update/ServerLists.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace
{
// The UTF-8 byte-order mark.
const std::string kMark = "\xEF\xBB\xBF";
} // namespace

TEST(ReadVersionText, AcceptsLeadingNumberAndRejectsTheRest)
{
    struct Case
    {
        std::string text;
        std::optional<int32_t> value;
    };
    const Case cases[] = {
        {"1", 1},
        {" 1", 1},
        {"+1", 1},
        {"01", 1},
        {"1\r\n", 1},
        {"1.5", 1},
        {"1abc", 1},
        {"\t\n\v\f\r 7", 7},
        {"0", 0},
        {"2", 2},
        {"-1", -1},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"", std::nullopt},                        // nothing at all
        {"abc", std::nullopt},                     // no digit
        {"-", std::nullopt},                       // a sign without digits
        {"+ 1", std::nullopt},                     // white space after the sign
        {"2147483648", std::nullopt},              // one past the range
        {"-2147483649", std::nullopt},             // one below the range
        {"99999999999999999999999", std::nullopt}, // far out of range
        {"<html>404</html>", std::nullopt},        // an error page
        {kMark + "1", 1},                          // a byte-order mark goes first
        {kMark + " 2\r\n", 2},
        {kMark + kMark + "1", std::nullopt},      // only one mark
        {kMark.substr(0, 2) + "1", std::nullopt}, // part of a mark is no mark
        {" " + kMark + "1", std::nullopt},        // a mark after the start is text
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadVersionText(c.text), c.value) << "text: '" << c.text << "'";
}

TEST(ReadNumberField, ReadsDigitsUpToTheFieldMaximum)
{
    constexpr uint64_t max32 = std::numeric_limits<uint32_t>::max();
    constexpr uint64_t max64 = std::numeric_limits<uint64_t>::max();
    struct Case
    {
        std::string field;
        uint64_t maximum;
        std::optional<uint64_t> value;
    };
    const Case cases[] = {
        {"0", max32, 0},
        {"4294967295", max32, 4294967295u},
        {"4294967296", max32, std::nullopt},  // last digit too big
        {"4294967300", max32, std::nullopt},  // passes the maximum early
        {"42949672950", max32, std::nullopt}, // too many digits
        {"12abc", max32, 12},                 // stops at the first non-digit
        {"0x10", max32, 0},                   // no prefix
        {"20\r", max64, 20},                  // CRLF line end
        {"18446744073709551615", max64, max64},
        {"18446744073709551616", max64, std::nullopt},
        {"", max32, std::nullopt},   // no digit
        {" 1", max32, std::nullopt}, // no white space
        {"+1", max32, std::nullopt}, // no sign
        {"-1", max64, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadNumberField(c.field, c.maximum), c.value) << "field: '" << c.field << "'";
}

TEST(IsSafeRelativeName, RejectsEveryWayOutOfTheWorkingDirectory)
{
    struct Case
    {
        std::string name;
        bool safe;
    };
    const Case cases[] = {
        {"a.pak", true},      {"data/x.pak", true},    {"data\\x.pak", true},
        {"./x.pak", true},    {"a..b/..c/d..", true}, // dots inside names are no parent step
        {"dir:name", true}, // a colon later than a drive position is a plain byte here
        {"../x.pak", false},  {"..", false},           {"dir/../../x", false},
        {"dir/..", false},    {"a\\..\\..\\x", false}, {"a/..\\x", false},
        {"/x", false},        {"\\x", false},          {"\\\\server\\share\\x", false},
        {"C:x", false},       {"c:\\x", false},        {"Z:", false},
        {"a\0/../x"s, false}, // a NUL byte cannot be part of a path
        {"..\0/x"s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeRelativeName(c.name), c.safe) << "name: '" << c.name << "'";
}

namespace
{
std::vector<PatchEntry> Parse(const std::string& body)
{
    std::vector<PatchEntry> out;
    ParsePatchList(body, out);
    return out;
}

std::vector<std::string> Names(const std::vector<PatchEntry>& entries)
{
    std::vector<std::string> names;
    for (const PatchEntry& e : entries)
        names.push_back(e.name);
    return names;
}
} // namespace

TEST(ParsePatchList, ReadsLinesInOrder)
{
    const auto entries = Parse("a.pak;10;20\nb.pak;5;6");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "a.pak");
    EXPECT_EQ(entries[0].size, 10u);
    EXPECT_EQ(entries[0].hash, 20u);
    EXPECT_FALSE(entries[0].needsDownload);
    EXPECT_EQ(entries[1].name, "b.pak");
    EXPECT_EQ(entries[1].size, 5u);
    EXPECT_EQ(entries[1].hash, 6u);

    const auto crlf = Parse("a.pak;10;20\r\n");
    ASSERT_EQ(crlf.size(), 1u);
    EXPECT_EQ(crlf[0].name, "a.pak");
    EXPECT_EQ(crlf[0].hash, 20u);

    const auto spaced = Parse(" my file.pak ;4294967295;18446744073709551615\n");
    ASSERT_EQ(spaced.size(), 1u);
    EXPECT_EQ(spaced[0].name, " my file.pak ");
    EXPECT_EQ(spaced[0].size, 4294967295u);
    EXPECT_EQ(spaced[0].hash, std::numeric_limits<uint64_t>::max());
}

TEST(ParsePatchList, SkipsMalformedAndUnsafeLines)
{
    struct Case
    {
        std::string body;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"x;1;2;3", {}}, // four fields
        {"x;1", {}},     // two fields
        {"x;1;2;", {}},  // a trailing empty field counts
        {"x", {}},       // one field
        {"\n\n\na;1;2\n\n", {"a"}},
        {"../x.pak;1;2", {}},
        {"dir/../../x;1;2", {}},
        {"C:x;1;2", {}},
        {"/x;1;2", {}},
        {"C:\\x;1;2", {}},
        {"\\x;1;2", {}},
        {"a\\..\\..\\x;1;2", {}},
        {"", {}},
        {"<html><body><h1>404 Not Found</h1></body></html>\n", {}},
        {"good;1;2\nbad;1\n../evil;1;2\nalso good;3;4\n", {"good", "also good"}},
        // A name that names no file, only the working directory itself.
        {";1;2", {}},
        {".;1;2", {}},
        {"./;1;2", {}},
        {".\\.//;1;2", {}},
        {"...;1;2", {"..."}}, // three dots are a name
        {".x;1;2", {".x"}},
        // A byte-order mark starts the answer, not a name; later it is part of one.
        {kMark + "a.pak;1;2\nb.pak;3;4\n", {"a.pak", "b.pak"}},
        {kMark + "\r\na.pak;1;2\r\n", {"a.pak"}},
        {"a.pak;1;2\n" + kMark + "b.pak;3;4\n", {"a.pak", kMark + "b.pak"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(Parse(c.body)), c.names) << "body: '" << c.body << "'";
}

TEST(ParsePatchList, LineWhoseNumbersDoNotReadIsNoEntry)
{
    struct Case
    {
        std::string body;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"body{margin:0;padding:0;color:#333}\n", {}}, // a style sheet line has three fields too
        {"x;abc;1", {}},
        {"x;1;abc", {}},
        {"x;;1", {}}, // empty size
        {"x;1;", {}}, // empty hash
        {"x;4294967296;1", {}},
        {"x;1;18446744073709551616", {}},
        {"x; 1;2", {}},
        {"first;77;88\nsecond;abc;99999999999999999999999\nthird;12abc;5x\n", {"first", "third"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(Parse(c.body)), c.names) << "body: '" << c.body << "'";
    // Digits up to the first other character still read.
    const auto entries = Parse("third;12abc;5x\n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size, 12u);
    EXPECT_EQ(entries[0].hash, 5u);
}

TEST(ParsePatchList, ReportsEachSkippedLineWithItsNumber)
{
    using Reason = SkippedLineReason;
    struct Skip
    {
        std::size_t number;
        Reason reason;
        std::string name;
        bool operator==(const Skip&) const = default;
    };
    struct Case
    {
        std::string body;
        std::vector<Skip> skipped;
    };
    const Case cases[] = {
        {.body = "a;1;2\nb;3;4\n", .skipped = {}},
        {.body = "\n\n\r\n\r\na;1;2\n\n", .skipped = {}}, // empty lines are no skipped lines
        {.body = "x;1\nx;1;2;3\n\nx\n",
         .skipped = {{1, Reason::FieldCount, ""}, {2, Reason::FieldCount, ""}, {4, Reason::FieldCount, ""}}},
        {.body = "ok;1;2\n\nhuge.pak;5000000000;123\nbad.pak;1;zz\n",
         .skipped = {{3, Reason::SizeUnread, "huge.pak"}, {4, Reason::HashUnread, "bad.pak"}}},
        {.body = ";1;2\n.;1;2\n../up;1;2\nC:x;1;2\n",
         .skipped = {{1, Reason::NoFile, ""},
                     {2, Reason::NoFile, "."},
                     {3, Reason::UnsafeName, "../up"},
                     {4, Reason::UnsafeName, "C:x"}}},
        // Lines are counted from the first after a byte-order mark and across CRLF ends.
        {.body = kMark + "a;1;2\r\nb;x;2\r\n", .skipped = {{2, Reason::SizeUnread, "b"}}},
        {.body = "x;;\ny", .skipped = {{1, Reason::SizeUnread, "x"}, {2, Reason::FieldCount, ""}}},
    };
    for (const Case& c : cases)
    {
        std::vector<Skip> skipped;
        std::vector<PatchEntry> entries;
        ParsePatchList(c.body, entries,
                       [&](const SkippedLine& line) {
                           skipped.push_back({line.number, line.reason, std::string(line.name)});
                       });
        EXPECT_EQ(skipped, c.skipped) << "body: '" << c.body << "'";
    }
}

TEST(ParseDeleteList, KeepsLinesByteForByteButTheCrOfACrlfEnd)
{
    struct Case
    {
        std::string body;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"./a\r\n./b\r\n", {"./a", "./b"}},
        {"./a\r\n./b", {"./a", "./b"}},
        {"\r\n\r\n./x\r\n", {"./x"}}, // an empty CRLF line is no line
        {"./a\r\r\n", {"./a\r"}},     // only the one CR of the line end goes
        {"./a\rb\n", {"./a\rb"}},
        {"\n\n./x\n", {"./x"}},
        {"", {}},
        {"./bin/old.dll\n./cache", {"./bin/old.dll", "./cache"}},
        {" ./spaced \n", {" ./spaced "}},
        {kMark + "./a\r\n./b\r\n", {"./a", "./b"}}, // a byte-order mark goes first
        {kMark + "\n./a\n", {"./a"}},
        {kMark, {}},
        {"./a\n" + kMark + "./b\n", {"./a", kMark + "./b"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> out;
        ParseDeleteList(c.body, out);
        EXPECT_EQ(out, c.lines) << "body: '" << c.body << "'";
    }
}

TEST(ParsePatchList, MillionLinesAndBinaryGarbage)
{
    std::string body;
    body.reserve(32'000'000);
    char text[64];
    for (int i = 0; i < 1'000'000; ++i)
    {
        const int n = std::snprintf(text, sizeof text, "d%d/f%d.pak;%d;%d\n", i % 100, i, i, i * 7);
        body.append(text, static_cast<std::size_t>(n));
    }
    const auto entries = Parse(body);
    ASSERT_EQ(entries.size(), 1'000'000u);
    EXPECT_EQ(entries.back().name, "d99/f999999.pak");
    EXPECT_EQ(entries.back().hash, 6999993u);

    // Random bytes of every value, with the separators frequent enough to form lines and fields.
    std::mt19937 engine(1234);
    for (int round = 0; round < 4; ++round)
    {
        std::string garbage(1 << 20, '\0');
        for (char& c : garbage)
        {
            const auto r = static_cast<uint32_t>(engine());
            c = (r % 16 == 0) ? '\n' : (r % 16 == 1) ? ';' : static_cast<char>(r >> 8);
        }
        for (const PatchEntry& e : Parse(garbage))
        {
            EXPECT_TRUE(IsSafeRelativeName(e.name));
            EXPECT_EQ(e.name.find('\n'), std::string::npos);
            EXPECT_EQ(e.name.find(';'), std::string::npos);
        }
        std::vector<std::string> deleteLines;
        ParseDeleteList(garbage, deleteLines);
        for (const std::string& line : deleteLines)
            EXPECT_FALSE(line.empty());
        (void)ReadVersionText(garbage);
    }
}
