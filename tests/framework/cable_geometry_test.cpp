/*
 * Checks the five points CablePolyline returns for one bend point, given the points before and
 * after it on the cable.
 */
#include <gtest/gtest.h>

#include "framework/cable_geometry.h"

namespace velmora {
namespace {

TEST(CablePolyline, PointsAlongEachLeg) {
    struct Case {
        const char* what;
        // The first two expected points lie 40 and 60 units from the previous point whatever the
        // leg's length: on the 50-unit diagonal that is (24, 32) and (36, 48), the second already
        // past the bend at (30, 40).
        Point p, o, n;
        // True replaces the 60-unit point of the outgoing leg by the next point itself.
        bool endAtNext;
        std::array<Point, 5> expected;
    };
    const Case cases[] = {
        {"straight legs",
         {0, 0},
         {100, 0},
         {100, 100},
         false,
         {{{40, 0}, {60, 0}, {100, 0}, {100, 40}, {100, 60}}}},
        {"ends at a male connector",
         {0, 0},
         {100, 0},
         {100, 100},
         true,
         {{{40, 0}, {60, 0}, {100, 0}, {100, 40}, {100, 100}}}},
        {"diagonal leg, rounded",
         {0, 0},
         {30, 40},
         {30, 140},
         false,
         {{{24, 32}, {36, 48}, {30, 40}, {30, 80}, {30, 100}}}},
        // The first bend point is its own previous one: no direction, no division by zero.
        {"first bend point",
         {50, 50},
         {50, 50},
         {150, 50},
         false,
         {{{50, 50}, {50, 50}, {50, 50}, {90, 50}, {110, 50}}}},
        {"next on top of it",
         {0, 0},
         {100, 0},
         {100, 0},
         false,
         {{{40, 0}, {60, 0}, {100, 0}, {100, 0}, {100, 0}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CablePolyline(c.p, c.o, c.n, c.endAtNext), c.expected) << c.what;
}

}  // namespace
}  // namespace velmora
