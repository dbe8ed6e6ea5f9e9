#pragma once

// Attached to the whole patcher document in the capture phase for "mousedown", "mousemove" and
// "mouseup": moves the window while the left button is held. It never stops the events, so the
// elements under the cursor still get their clicks.

#include "patcher/WindowDrag.h"

#include <RmlUi/Core/EventListener.h>
#include <optional>

class EventListener : public Rml::EventListener
{
public:
    EventListener() = default;
    ~EventListener() override = default;

    void ProcessEvent(Rml::Event& event) override;

    bool IsDragging() const { return drag.dragging; }

private:
    void BeginDrag(Rml::Event& event);
    void UpdateDrag(Rml::Event& event);
    void EndDrag(Rml::Event& event);

    WindowDrag drag;
};

// The cursor in screen pixels (the window's position plus the cursor inside it); none when there
// is no window to ask.
std::optional<ScreenPoint> GetCursorPosition();
// Whether the window has seen the left button pressed and not yet released; false without a window.
bool LeftButtonHeld();
