#pragma once

#include <string>
#include <string_view>
#include <vector>

// Cuts `text` at any byte of `delimiters`; `out` is cleared first and gets no empty piece.
void Split(std::vector<std::string>& out, const std::string& text, const std::string& delimiters);

// Cuts `text` at every whole occurrence of `delimiter`, appending views into `text` to `out`;
// empty pieces are kept and the rest after the last delimiter is always appended.
void splitView(std::vector<std::string_view>& out, std::string_view text, std::string_view delimiter);
