/*
 * Keeps the cursor's offset from the window's corner at a left press, then turns later cursor
 * positions into window positions that hold that offset.
 */
#include "patcher/WindowDrag.h"

void WindowDrag::Begin(int button, std::optional<ScreenPoint> cursor, WindowSpot window)
{
    if (button != 0 || !cursor)
        return;
    dragging = true;
    offsetX = cursor->x - static_cast<float>(window.x);
    offsetY = cursor->y - static_cast<float>(window.y);
}

std::optional<WindowSpot> WindowDrag::Move(std::optional<ScreenPoint> cursor, bool leftHeld)
{
    if (!leftHeld)
        dragging = false;
    if (!dragging || !cursor)
        return std::nullopt;
    const float x = cursor->x - offsetX;
    const float y = cursor->y - offsetY;
    // Truncated toward zero: a cursor at 100.7 with an offset of 10.2 gives 90.
    return WindowSpot{static_cast<int>(x), static_cast<int>(y)};
}

void WindowDrag::End(int button)
{
    if (button == 0)
        dragging = false;
}
