#pragma once
// Engine log: printf-style messages sent to the system interface.

#include "RmlUi/Core/Types.h"

namespace Rml {

class Log {
public:
    enum Type { LT_ALWAYS = 0, LT_ERROR, LT_ASSERT, LT_WARNING, LT_INFO, LT_DEBUG, LT_MAX };

    // Formats the message (cut at 1 KiB) and hands it to SystemInterface::LogMessage, or to stdout
    // when no system interface is installed.
    static void Message(Type type, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // An error prefixed with "file:line: ".
    static void ParseError(const String& file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
};

}  // namespace Rml
