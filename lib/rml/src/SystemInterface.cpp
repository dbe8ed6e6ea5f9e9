/*
 * Default system-interface behaviour: text passes through untranslated, relative paths are joined
 * onto the document's path as URLs, log messages of every type go to standard error one per line,
 * cursor and keyboard requests do nothing, and the clipboard lives only in process memory.
 */
#include "RmlUi/Core/SystemInterface.h"

#include <cstdio>
#include <mutex>

#include "URL.h"

namespace Rml {

namespace {
// The default clipboard: one string for the whole process, never shared with the operating system.
std::mutex clipboard_mutex;
String clipboard_text;
}  // namespace

SystemInterface::SystemInterface() = default;
SystemInterface::~SystemInterface() = default;

int SystemInterface::TranslateString(String& translated, const String& input) {
    translated = input;
    return 0;
}

void SystemInterface::JoinPath(String& translated_path, const String& document_path, const String& path) {
    translated_path = URL::Join(document_path, path);
}

bool SystemInterface::LogMessage(Log::Type /*type*/, const String& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return true;
}

void SystemInterface::SetMouseCursor(const String&) {}

void SystemInterface::SetClipboardText(const String& text) {
    // Setting and getting take the same lock, so a reader on another thread never sees a string
    // that is only partly written.
    std::lock_guard lock(clipboard_mutex);
    clipboard_text = text;
}

void SystemInterface::GetClipboardText(String& text) {
    std::lock_guard lock(clipboard_mutex);
    text = clipboard_text;
}

void SystemInterface::ActivateKeyboard(Vector2f, float) {}
void SystemInterface::DeactivateKeyboard() {}

}  // namespace Rml
