/*
 * Checks the rectangle helpers with plain numbers: point tests, intersection, union, difference,
 * and moving or growing the edges. Rectangles include their left and top edges but not their right
 * and bottom ones, and the expected values for touching and empty rectangles follow from that.
 */
#include "platform/user/Rect.h"

#include <gtest/gtest.h>

namespace {

using namespace win;

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

TEST(Rect, PointsOnTheRightAndBottomEdgesAreOutside)
{
    const RECT r{10, 20, 30, 40};
    struct Row {
        POINT point;
        bool inside;
    } rows[] = {{{10, 20}, true}, {{29, 39}, true}, {{30, 25}, false}, {{15, 40}, false}, {{9, 25}, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.point.x << "," << row.point.y);
        EXPECT_EQ(PtInRect(&r, row.point) != FALSE, row.inside);
    }
    // Zero width makes it empty, so even a point on its left edge and within its height is
    // outside.
    const RECT empty{5, 5, 5, 9};
    EXPECT_FALSE(PtInRect(&empty, POINT{5, 6}));
}

TEST(Rect, IntersectionUnionAndDifference)
{
    // aWithoutB must be a single rectangle. It shrinks only when b covers a full side of a;
    // otherwise it stays equal to a, and it is empty when b covers all of a.
    struct Row {
        const char* description;
        RECT a;
        RECT b;
        RECT common;
        RECT both;
        RECT aWithoutB;
    } rows[] = {
        {"overlapping corners", {0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, {0, 0, 15, 15}, {0, 0, 10, 10}},
        {"apart", {0, 0, 10, 10}, {20, 0, 30, 10}, {0, 0, 0, 0}, {0, 0, 30, 10}, {0, 0, 10, 10}},
        {"touching edges do not meet", {0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, {0, 0, 20, 10}, {0, 0, 10, 10}},
        {"a strip off the top", {0, 0, 10, 10}, {-5, -5, 15, 4}, {0, 0, 10, 4}, {-5, -5, 15, 10}, {0, 4, 10, 10}},
        {"a strip off the right", {0, 0, 10, 10}, {6, -1, 12, 11}, {6, 0, 10, 10}, {0, -1, 12, 11}, {0, 0, 6, 10}},
        {"inside leaves no rectangle", {0, 0, 10, 10}, {2, 2, 4, 4}, {2, 2, 4, 4}, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {"covered entirely", {2, 2, 4, 4}, {0, 0, 10, 10}, {2, 2, 4, 4}, {0, 0, 10, 10}, {0, 0, 0, 0}},
        {"an empty one adds nothing", {0, 0, 10, 10}, {50, 50, 50, 60}, {0, 0, 0, 0}, {0, 0, 10, 10}, {0, 0, 10, 10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        RECT out{};
        // The return value says whether anything is shared; without overlap the output must still
        // be set to all zeros.
        EXPECT_EQ(IntersectRect(&out, &row.a, &row.b) != FALSE, !IsRectEmpty(&row.common));
        EXPECT_TRUE(Same(out, row.common));
        UnionRect(&out, &row.a, &row.b);
        EXPECT_TRUE(Same(out, row.both));
        SubtractRect(&out, &row.a, &row.b);
        EXPECT_TRUE(Same(out, row.aWithoutB));
    }
}

TEST(Rect, InflateAndOffsetMoveEveryEdge)
{
    RECT r{};
    SetRect(&r, 10, 10, 20, 30);
    // A negative amount shrinks: x grows from 10..20 to 8..22, while y goes from 10..30 to 13..27.
    InflateRect(&r, 2, -3);
    EXPECT_TRUE(Same(r, RECT{8, 13, 22, 27}));
    OffsetRect(&r, -8, 5);
    EXPECT_TRUE(Same(r, RECT{0, 18, 14, 32}));
    EXPECT_FALSE(IsRectEmpty(&r));
    SetRectEmpty(&r);
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

} // namespace
