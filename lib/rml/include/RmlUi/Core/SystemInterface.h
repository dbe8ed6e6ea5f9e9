#pragma once
// The application's system services: time, translation, paths, logging, cursor, clipboard, keyboard.

#include "RmlUi/Core/Log.h"
#include "RmlUi/Core/Types.h"

namespace Rml {

class SystemInterface {
public:
    SystemInterface();
    virtual ~SystemInterface();

    // Seconds since an arbitrary start.
    virtual double GetElapsedTime() = 0;
    // Default: copies the input and returns 0 (the number of substitutions).
    virtual int TranslateString(String& translated, const String& input);
    // Default: a leading "/" is taken from the root of the file tree; a ":" before the first slash
    // leaves the path unchanged; otherwise the path is joined to the directory of document_path.
    virtual void JoinPath(String& translated_path, const String& document_path, const String& path);
    // Default: the message and a line end on stderr; returns true (false would mean "break").
    virtual bool LogMessage(Log::Type type, const String& message);
    virtual void SetMouseCursor(const String& cursor_name);
    // Default: a process-wide string that never reaches the operating system.
    virtual void SetClipboardText(const String& text);
    virtual void GetClipboardText(String& text);
    // Default: nothing.
    virtual void ActivateKeyboard(Vector2f caret_position, float line_height);
    virtual void DeactivateKeyboard();
};

}  // namespace Rml
