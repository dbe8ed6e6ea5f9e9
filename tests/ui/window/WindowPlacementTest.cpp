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
        {1920, 1040, 1034, 571, 443, 235}, {1920, 1080, 1034, 571, 443, 255},
        {1921, 1041, 1035, 571, 443, 235}, // odd sizes lose their half pixel toward zero
        {800, 500, 1034, 571, -117, -35},  // a work area smaller than the window
        {0, 0, 1034, 571, -517, -285},
    };
    for (const Row& r : rows)
    {
        const WindowPosition p = CentredWindowPosition(r.workW, r.workH, r.w, r.h);
        EXPECT_EQ(p.x, r.x) << r.workW << "x" << r.workH;
        EXPECT_EQ(p.y, r.y) << r.workW << "x" << r.workH;
    }
}

} // namespace
