/*
 * Appends the line feed to its own copy of the text, then writes the whole line with a single
 * fwrite.
 */
#include "core/StderrLine.h"

#include <cstdio>

void WriteLineToStderr(std::string text)
{
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
}
