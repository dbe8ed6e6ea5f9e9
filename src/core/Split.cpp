/*
 * Two splitters: Split cuts at any single delimiter byte and drops empty pieces, while splitView
 * cuts at a whole delimiter string and keeps them.
 */
#include "core/Split.h"

void Split(std::vector<std::string>& out, const std::string& text, const std::string& delimiters)
{
    out.clear();
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t pos = text.find_first_of(delimiters, start);
        if (pos == std::string::npos)
            break;
        // Skips empty gaps, so "a,,b" cut at "," gives "a" and "b".
        if (start < pos)
            out.emplace_back(text, start, pos - start);
        start = pos + 1;
    }
    if (start < text.size())
        out.emplace_back(text, start, std::string::npos);
}

void splitView(std::vector<std::string_view>& out, std::string_view text, std::string_view delimiter)
{
    // An empty delimiter appends the whole text as one piece.
    if (delimiter.empty())
    {
        out.push_back(text);
        return;
    }
    std::size_t start = 0;
    // The size test comes first so text.size() - delimiter.size() cannot wrap; "a--b" cut at "-"
    // gives "a", "" and "b".
    while (delimiter.size() <= text.size() && start <= text.size() - delimiter.size())
    {
        const std::size_t pos = text.find(delimiter, start);
        if (pos == std::string_view::npos)
            break;
        out.push_back(text.substr(start, pos - start));
        start = pos + delimiter.size();
    }
    out.push_back(text.substr(start));
}
