/*
 * Formats log messages into a 1024-byte buffer with vsnprintf, so longer messages are cut. It
 * hands them to the core state's system interface, or prints them to standard output when none is
 * set. ParseError puts the file, then ':' and the line when the line is not negative, before the
 * message.
 */
#include "RmlUi/Core/Log.h"

#include <cstdarg>
#include <cstdio>

#include "CoreState.h"

namespace Rml {

namespace {

constexpr size_t max_message = 1024;

void Emit(Log::Type type, const char* text) {
    SystemInterface* system = GetCoreState().system_interface;
    if (system)
        system->LogMessage(type, text);
    else
        std::printf("%s\n", text);
}

}  // namespace

void Log::Message(Type type, const char* format, ...) {
    char buffer[max_message];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    Emit(type, buffer);
}

void Log::ParseError(const String& file, int line, const char* format, ...) {
    char message[max_message];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    String text = file;
    if (line >= 0) {
        text += ':';
        text += std::to_string(line);
    }
    text += ": ";
    text += message;
    // Cut so that the prefixed text obeys the same limit as a plain message.
    if (text.size() >= max_message) text.resize(max_message - 1);
    Emit(LT_ERROR, text.c_str());
}

}  // namespace Rml
