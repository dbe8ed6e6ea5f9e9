#include "update/ServerLists.h"

#include "core/Split.h"

#include <algorithm>
#include <limits>

namespace
{

// Calls `line(text, number)` for every "\n"-separated line of `body`, numbered from 1; what follows
// the last line feed is one more line unless it is empty.
template <typename Line> void ForEachLine(std::string_view body, Line&& line)
{
    std::size_t number = 0;
    for (std::size_t start = 0; start < body.size();)
    {
        std::size_t end = body.find('\n', start);
        if (end == std::string_view::npos)
            end = body.size();
        line(body.substr(start, end - start), ++number);
        start = end + 1;
    }
}

// True for a name without a component other than "." ("", ".", "./"): it names the working
// directory itself, which no download can replace.
bool NamesNoFile(std::string_view name)
{
    for (char c : name)
        if (c != '.' && c != '/' && c != '\\')
            return false;
    // Only dots and separators: a component other than "." is one of two or more dots.
    return name.find("..") == std::string_view::npos;
}

std::string_view WithoutByteOrderMark(std::string_view answer)
{
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    if (answer.starts_with(mark))
        answer.remove_prefix(mark.size());
    return answer;
}

} // namespace

std::optional<int32_t> ReadVersionText(std::string_view text)
{
    text = WithoutByteOrderMark(text);
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\v' ||
                               text[i] == '\f' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    // One past the largest magnitude (2^31) is enough to know the value is out of range.
    constexpr int64_t limit = int64_t{1} << 31;
    int64_t magnitude = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        digits = true;
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (text[i] - '0');
    }
    if (!digits)
        return std::nullopt;
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<uint64_t> ReadNumberField(std::string_view field, uint64_t maximum)
{
    uint64_t value = 0;
    bool digits = false;
    bool outOfRange = false;
    for (char c : field)
    {
        if (c < '0' || c > '9')
            break;
        digits = true;
        const auto digit = static_cast<uint64_t>(c - '0');
        if (outOfRange)
            continue; // the remaining digits are passed over
        if (value > maximum / 10 || (value == maximum / 10 && digit > maximum % 10))
            outOfRange = true;
        else
            value = value * 10 + digit;
    }
    if (!digits || outOfRange)
        return std::nullopt;
    return value;
}

bool IsSafeRelativeName(std::string_view name)
{
    if (name.find('\0') != std::string_view::npos)
        return false;
    if (!name.empty() && (name.front() == '/' || name.front() == '\\'))
        return false;
    // A drive letter and a colon form a root name ("C:", "C:x").
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return false;
    std::size_t start = 0;
    while (start <= name.size())
    {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

void ParsePatchList(std::string_view body, std::vector<PatchEntry>& out,
                    const std::function<void(const SkippedLine&)>& skipped)
{
    // One entry a line at most: room for them all at once, so that a long list is never copied
    // while it grows (nor held twice).
    out.reserve(out.size() + static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n')) + 1);
    std::vector<std::string_view> fields;
    ForEachLine(WithoutByteOrderMark(body),
                [&](std::string_view line, std::size_t number)
                {
                    // An empty line of a list written with CRLF line ends is as empty as an LF one.
                    if (line.empty() || line == "\r")
                        return;
                    const auto skip = [&](SkippedLineReason reason, std::string_view name = {})
                    {
                        if (skipped)
                            skipped({number, reason, name});
                    };
                    fields.clear();
                    splitView(fields, line, ";");
                    if (fields.size() != 3)
                        return skip(SkippedLineReason::FieldCount);
                    const std::string_view name = fields[0];
                    if (!IsSafeRelativeName(name))
                        return skip(SkippedLineReason::UnsafeName, name);
                    if (NamesNoFile(name))
                        return skip(SkippedLineReason::NoFile, name);
                    // A line whose numbers do not read is no entry: a page of "a:b;c:d;e" style text
                    // (CSS, for one) would otherwise list files that exist nowhere.
                    const std::optional<uint64_t> size =
                        ReadNumberField(fields[1], std::numeric_limits<uint32_t>::max());
                    if (!size)
                        return skip(SkippedLineReason::SizeUnread, name);
                    const std::optional<uint64_t> hash =
                        ReadNumberField(fields[2], std::numeric_limits<uint64_t>::max());
                    if (!hash)
                        return skip(SkippedLineReason::HashUnread, name);
                    out.push_back({std::string(name), static_cast<uint32_t>(*size), *hash, false});
                });
}

void ParseDeleteList(std::string_view body, std::vector<std::string>& out)
{
    ForEachLine(WithoutByteOrderMark(body),
                [&](std::string_view line, std::size_t)
                {
                    // A list written with CRLF line ends names the same paths as one written with LF.
                    if (!line.empty() && line.back() == '\r')
                        line.remove_suffix(1);
                    if (!line.empty())
                        out.emplace_back(line);
                });
}

std::filesystem::path NameToPath(std::string_view name)
{
    std::string text(name);
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return std::filesystem::path(std::move(text));
}
