#pragma once

#include <string>

// Writes `text` and a line feed to stderr in one write, so that lines of parallel jobs do not mix.
void WriteLineToStderr(std::string text);
