/*
 * Checks how the window zoom is chosen from sizes. The base client size is 461 × 350 and
 * percentages are kept between 100 and 200. zoomForSizing derives a percentage from a border drag
 * and clientSizeAt turns it back into a client size. zoomForResize handles plain and maximised
 * resizes, and scaled does the rounding.
 */
#include "ui/model/Zoom.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

struct SizingCase
{
    const char* what;
    SizingEdge edge;
    ClientSize proposed;
    int percent;
    ClientSize client;
};

TEST(ZoomTest, DraggingABorder)
{
    // Bottom to 525 is 525 / 350 = 150 %. Left to 700 gives 700 / 461 ≈ 151.8, truncated to 151,
    // and 350 × 1.51 = 528.5 rounds to 529. The corner takes max(130, 171) = 171.
    const SizingCase cases[] = {
        {"right edge below the base width keeps 100",
         SizingEdge::Right,
         {300, 350},
         100,
         {461, 350}},
        {"right edge at three times the width stops at 200",
         SizingEdge::Right,
         {1383, 350},
         200,
         {922, 700}},
        {"bottom edge to 525 is 150 %", SizingEdge::Bottom, {461, 525}, 150, {692, 525}},
        {"left edge follows the width only", SizingEdge::Left, {700, 100}, 151, {696, 529}},
        {"top edge below the base height keeps 100", SizingEdge::Top, {900, 349}, 100, {461, 350}},
        {"a corner takes the larger percentage",
         SizingEdge::BottomRight,
         {600, 600},
         171,
         {788, 599}},
        {"a corner never goes below 100", SizingEdge::TopLeft, {10, 10}, 100, {461, 350}},
        {"a corner never goes above 200", SizingEdge::TopRight, {5000, 10}, 200, {922, 700}},
    };
    for (const SizingCase& c : cases) {
        const int percent = zoomForSizing(c.edge, c.proposed);
        EXPECT_EQ(percent, c.percent) << c.what;
        EXPECT_EQ(clientSizeAt(percent), c.client) << c.what;
    }
}

TEST(ZoomTest, Resizing)
{
    EXPECT_EQ(zoomForResize({461, 350}, false), 100);
    EXPECT_EQ(zoomForResize({691, 100}, false), 149); // whole percent, remainder dropped
    EXPECT_EQ(zoomForResize({200, 200}, false), 100);
    EXPECT_EQ(zoomForResize({2000, 2000}, false), 200);
    // Maximised on a client area of 1000 × 600: min(216, 171).
    EXPECT_EQ(zoomForResize({1000, 600}, true), 171);
    EXPECT_EQ(zoomForResize({1000, 600}, false), 200);
    // A window whose fonts need more than the design size scales from its own base.
    EXPECT_EQ(zoomForResize({600, 400}, false, {500, 400}), 120);
    EXPECT_EQ(zoomForResize({600, 400}, true, {500, 500}), 100);
}

TEST(ZoomTest, ScaledRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(scaled(461, 150), 692); // 691.5
    EXPECT_EQ(scaled(9, 150), 14);    // 13.5
    EXPECT_EQ(scaled(-9, 150), -14);
    EXPECT_EQ(scaled(10, 133), 13); // 13.3
    EXPECT_EQ(scaled(0, 200), 0);
}

} // namespace
} // namespace vesk
