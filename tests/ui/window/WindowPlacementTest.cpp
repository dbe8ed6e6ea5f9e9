#include "ui/window/WindowPlacement.h"

#include <gtest/gtest.h>

namespace
{

TEST(WindowPlacement, CentresOnTheWorkAreaSize)
{
    struct Row
    {
        int workW, workH, w, h, x, y;
    };
    const Row rows[] = {
        {.workW = 1920, .workH = 1040, .w = 1034, .h = 571, .x = 443, .y = 235},
        {.workW = 1920, .workH = 1080, .w = 1034, .h = 571, .x = 443, .y = 255},
        // Odd sizes lose their half pixel toward zero.
        {.workW = 1921, .workH = 1041, .w = 1035, .h = 571, .x = 443, .y = 235},
        // A work area smaller than the window.
        {.workW = 800, .workH = 500, .w = 1034, .h = 571, .x = -117, .y = -35},
        {.workW = 0, .workH = 0, .w = 1034, .h = 571, .x = -517, .y = -285},
    };
    for (const Row& r : rows)
    {
        const WindowPosition p = CentredWindowPosition(r.workW, r.workH, r.w, r.h);
        EXPECT_EQ(p.x, r.x) << r.workW << "x" << r.workH;
        EXPECT_EQ(p.y, r.y) << r.workW << "x" << r.workH;
    }
}

} // namespace
