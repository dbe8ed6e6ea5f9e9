#pragma once

// Moving the borderless window by dragging it with the left button: where the cursor grabbed the
// window is kept at the press, and every move puts the window under the cursor at that grip.
// Positions are in screen pixels.

#include <optional>

struct ScreenPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

struct WindowSpot
{
    int x = 0;
    int y = 0;
    friend bool operator==(const WindowSpot&, const WindowSpot&) = default;
};

struct WindowDrag
{
    bool dragging = false;
    float offsetX = 0.0f;
    float offsetY = 0.0f;

    // A press of `button` (0 is the left one) with the cursor at `cursor` (none when it cannot
    // be read) on a window at `window`.
    void Begin(int button, std::optional<ScreenPoint> cursor, WindowSpot window);
    // Where the window goes for a cursor at `cursor`; none when not dragging or unreadable. A move
    // without the left button held ends the drag: its release went elsewhere (outside the window,
    // where the document sees no "mouseup"), and a pointer coming back must not carry the window.
    std::optional<WindowSpot> Move(std::optional<ScreenPoint> cursor, bool leftHeld);
    // A release of `button`.
    void End(int button);
};
