#pragma once

// Where a window of (width, height) goes to be centred on a work area of (workWidth, workHeight):
// each half truncated toward zero; the work area's own origin is not added.
struct WindowPosition
{
    int x;
    int y;
};

constexpr WindowPosition CentredWindowPosition(int workWidth, int workHeight, int width, int height) noexcept
{
    return {workWidth / 2 - width / 2, workHeight / 2 - height / 2};
}
