/*
 * Draws rectangles, circles and triangles on small in-memory targets and checks which pixels
 * change and to what value. A mode-0 draw in white on black yields the set of covered cells, and
 * that set then serves as the reference for the blending modes. Expected blends come from the
 * single-pixel functions, so these tests cover shape, clipping and mode selection rather than the
 * colour arithmetic itself. A target has to be attached to the drawing object before anything is
 * drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "Draw2DTestUtil.h"

namespace {

using d2test::Attach;
using d2test::Target;

// Red 1, green 2, blue 1: a small step, so adding it once or twice to a mid-range pixel gives
// different results.
constexpr RGB565 kColour = 0x0841;

// Primitives number 3 as three quarters colour and 5 as one quarter.
RGB565 PrimitiveExpect(int mode, RGB565 d, RGB565 c) {
    switch (mode) {
    case 0: return c;
    case 1: return PixelAddSat(d, c);
    case 2: return PixelSubSat(d, c);
    case 3: return PixelMix75(d, c);
    case 4: return PixelMix50(d, c);
    // Mode 5 lands here along with any other value, so callers must pass only 0 to 5.
    default: return PixelMix25(d, c);
    }
}

// Gives neighbouring pixels different values, so a blend that reads the wrong pixel shows up. The
// cast keeps the low 16 bits: at x = 0, y = 9 the sum 0x11410 becomes 0x1410.
void Pattern(Target& t) {
    for (int y = 0; y < t.h; ++y)
        for (int x = 0; x < t.w; ++x) t.At(x, y) = static_cast<RGB565>(0x8410 + x * 0x0841 + y * 0x1000);
}

using Cells = std::set<std::pair<int, int>>;

// Finds drawn cells by difference from the background, so a cell painted in the background colour
// would go unnoticed. Callers therefore draw in a colour other than the background.
Cells Covered(const Target& t, RGB565 background) {
    Cells out;
    for (int y = 0; y < t.h; ++y)
        for (int x = 0; x < t.w; ++x)
            if (t.At(x, y) != background) out.insert({x, y});
    return out;
}

// Expects one byte per target pixel, width * height in all, and every one back at zero once a draw
// has finished.
bool CoverageCleared(const Draw2D& d) {
    return std::all_of(d.coverage, d.coverage + d.width * d.height, [](uint8_t b) { return b == 0; });
}

// The cells a primitive covers, from a mode-0 draw on an empty target.
template <class DrawFn>
Cells Footprint(int w, int h, DrawFn draw) {
    // A new object and a black target for each call keep one footprint from leaking into the next.
    Draw2D d;
    Target t(w, h, 0);
    Attach(d, t);
    const RGB565 white = 0xFFFF;
    draw(d, &white, 0);
    return Covered(t, 0);
}

// Modes 1..5 change exactly the footprint's pixels, each blended once.
template <class DrawFn>
void ExpectBlendedOnce(int w, int h, DrawFn draw) {
    // The shape is taken from mode 0, where painting a pixel twice makes no difference; the modes
    // below expose repeats. At pixel (0, 0) in mode 1, one blend turns 0x8410 into 0x8C51, while
    // two would give 0x9492.
    const Cells footprint = Footprint(w, h, draw);
    for (int mode = 1; mode <= 5; ++mode) {
        Draw2D d;
        Target t(w, h, 0), before(w, h, 0);
        Pattern(t);
        Pattern(before);
        Attach(d, t);
        const RGB565 c = kColour;
        draw(d, &c, mode);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Cells outside the footprint must keep their pattern value, so a stray write
                // fails as surely as a missed one.
                const RGB565 want = footprint.count({x, y}) ? PrimitiveExpect(mode, before.At(x, y), c) : before.At(x, y);
                EXPECT_EQ(t.At(x, y), want) << "mode " << mode << " at " << x << "," << y;
            }
        EXPECT_TRUE(CoverageCleared(d)) << "mode " << mode;
        EXPECT_EQ(d.fillColor, c);
    }
}

TEST(FillRect, ClampsToTheTarget) {
    // Right and bottom are exclusive: {4, 2, 9, 9} on a 6 by 4 target leaves columns 4 and 5 of
    // rows 2 and 3. Rectangles that are empty, inverted or wholly outside draw nothing.
    const struct {
        Rect r;
        Cells cells;
    } cases[] = {
        {{-5, -5, 3, 2}, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {{4, 2, 9, 9}, {{4, 2}, {5, 2}, {4, 3}, {5, 3}}},
        {{6, 0, 8, 2}, {}},  // left equal to the width
        {{0, 4, 2, 6}, {}},  // top equal to the height
        {{-3, 0, -1, 2}, {}},
        {{0, -4, 2, -1}, {}},
        {{3, 1, 3, 4}, {}},
        {{5, 3, 2, 1}, {}},
    };
    for (const auto& c : cases) {
        Draw2D d;
        Target t(6, 4, 0);
        Attach(d, t);
        const RGB565 white = 0xFFFF;
        d.FillRect(&c.r, &white, 0);
        EXPECT_EQ(Covered(t, 0), c.cells) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
    }
}

TEST(FillRect, AppliesEachModeAndRefusesOthers) {
    for (int mode = 0; mode <= 5; ++mode) {
        Draw2D d;
        Target t(4, 3, 0), before(4, 3, 0);
        Pattern(t);
        Pattern(before);
        Attach(d, t);
        const Rect r{1, 0, 3, 2};
        d.FillRect(&r, &kColour, mode);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool inside = x >= 1 && x < 3 && y < 2;
                EXPECT_EQ(t.At(x, y), inside ? PrimitiveExpect(mode, before.At(x, y), kColour) : before.At(x, y))
                    << "mode " << mode;
            }
        EXPECT_EQ(d.fillColor, kColour);
    }
    // Mode 3 takes three quarters of the colour, mode 5 one quarter.
    Draw2D d;
    Target t(2, 1, 0);
    Attach(d, t);
    const RGB565 white = 0xFFFF;
    // The two rectangles share the edge x = 1, which belongs to the right one alone, so each fill
    // touches a single pixel.
    const Rect left{0, 0, 1, 1}, right{1, 0, 2, 1};
    d.FillRect(&left, &white, 3);
    d.FillRect(&right, &white, 5);
    EXPECT_EQ(t.At(0, 0), 0xB5D6);
    EXPECT_EQ(t.At(1, 0), 0x39E7);

    const Rect all{0, 0, 2, 1};
    // Refused modes must leave the two blended values above as they are, which also rules out
    // clearing the target.
    for (int bad : {-1, 6, 42}) d.FillRect(&all, &white, bad);
    EXPECT_EQ(t.At(0, 0), 0xB5D6);
    EXPECT_EQ(t.At(1, 0), 0x39E7);
}

TEST(FillCircle, SmallRadii) {
    const Point c{3, 3};
    auto circle = [&](int radius) {
        return Footprint(7, 7, [&](Draw2D& d, const RGB565* colour, int mode) { d.FillCircle(&c, radius, colour, mode); });
    };
    EXPECT_EQ(circle(0), (Cells{{3, 3}}));
    // A negative radius acts like zero and still paints the centre pixel.
    EXPECT_EQ(circle(-4), (Cells{{3, 3}}));
    Cells block;
    for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 4; ++x) block.insert({x, y});
    // Radius 1 fills the whole 3 by 3 block, corners included.
    EXPECT_EQ(circle(1), block);

    // Centred at 3 on a 7 by 7 target, radius 3 spans 0 to 6 and just fits, so clipping cannot
    // hide an overshoot on one side only.
    const Cells r3 = circle(3);
    for (const auto& p : r3) {
        EXPECT_LE(std::abs(p.first - 3), 3);
        EXPECT_LE(std::abs(p.second - 3), 3);
        // Symmetric under the eight reflections of the square.
        const int dx = p.first - 3, dy = p.second - 3;
        // Two mirrorings and the swap of dx and dy generate all eight symmetries, so testing these
        // three for every cell is enough.
        for (const auto& q : {std::make_pair(-dx, dy), std::make_pair(dx, -dy), std::make_pair(dy, dx)})
            EXPECT_TRUE(r3.count({3 + q.first, 3 + q.second})) << dx << "," << dy;
    }
    for (const auto& p : {std::make_pair(0, 3), std::make_pair(6, 3), std::make_pair(3, 0), std::make_pair(3, 6)})
        EXPECT_TRUE(r3.count(p));
    EXPECT_FALSE(r3.count({0, 0}));
}

TEST(FillCircle, BlendsEachPixelOnce) {
    // The centres lie inside, on a corner, near the right edge and beyond the left edge. From (-3,
    // 4), radius 2 stays off the target while radius 5 reaches onto it.
    for (const Point c : {Point{6, 5}, Point{0, 0}, Point{11, 2}, Point{-3, 4}}) {
        for (int radius : {0, 1, 2, 5, 7}) {
            SCOPED_TRACE(testing::Message() << "centre " << c.x << "," << c.y << " radius " << radius);
            ExpectBlendedOnce(12, 10, [&](Draw2D& d, const RGB565* colour, int mode) { d.FillCircle(&c, radius, colour, mode); });
        }
    }
}

TEST(FillTriangle, SpansAndVertexRows) {
    const Triangle t{2, 1, 8, 5, 2, 9};
    const Cells cells = Footprint(12, 12, [&](Draw2D& d, const RGB565* colour, int mode) { d.FillTriangle(&t, colour, mode); });
    auto row = [&](int y) {
        std::vector<int> xs;
        // The set is ordered by x and then y, so the cells of one row come out with x ascending
        // and need no sorting.
        for (const auto& p : cells)
            if (p.second == y) xs.push_back(p.first);
        return xs;
    };
    EXPECT_EQ(row(5), (std::vector<int>{2, 3, 4, 5, 6, 7}));  // the largest x is never reached
    EXPECT_EQ(row(1), (std::vector<int>{2}));                 // top vertex row: the vertex
    EXPECT_EQ(row(9), (std::vector<int>{2}));                 // bottom vertex row: the vertex
    // At y = 3 the right edge is at 2 + 6 * 2 / 4 = 5, and that column is included. In row 5 the
    // edge is at 8, the largest x, and the span stops at 7.
    EXPECT_EQ(row(3), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_TRUE(row(0).empty());
    EXPECT_TRUE(row(10).empty());

    // Flat ends take the edge between their two vertices.
    const Triangle flatBottom{0, 2, 6, 6, 0, 6};
    const Cells fb = Footprint(8, 8, [&](Draw2D& d, const RGB565* colour, int mode) { d.FillTriangle(&flatBottom, colour, mode); });
    for (int x = 0; x < 6; ++x) EXPECT_TRUE(fb.count({x, 6})) << x;
    EXPECT_FALSE(fb.count({6, 6}));
    EXPECT_TRUE(fb.count({0, 2}));
    const Triangle flatTop{1, 1, 7, 1, 1, 6};
    const Cells ft = Footprint(8, 8, [&](Draw2D& d, const RGB565* colour, int mode) { d.FillTriangle(&flatTop, colour, mode); });
    for (int x = 1; x < 7; ++x) EXPECT_TRUE(ft.count({x, 1})) << x;
    const Triangle line{1, 3, 5, 3, 3, 3};
    const Cells ln = Footprint(8, 8, [&](Draw2D& d, const RGB565* colour, int mode) { d.FillTriangle(&line, colour, mode); });
    // With all three vertices on one row, the triangle shrinks to a single span from the smallest
    // x up to, but not including, the largest.
    EXPECT_EQ(ln, (Cells{{1, 3}, {2, 3}, {3, 3}, {4, 3}}));
}

TEST(FillTriangle, VertexOrderDoesNotMatter) {
    const Point v[3] = {{2, 1}, {8, 5}, {2, 9}};
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    Cells first;
    // The first order's cells become the reference for the other five.
    for (const auto& o : orders) {
        const Triangle t{v[o[0]].x, v[o[0]].y, v[o[1]].x, v[o[1]].y, v[o[2]].x, v[o[2]].y};
        const Cells c = Footprint(12, 12, [&](Draw2D& d, const RGB565* colour, int mode) { d.FillTriangle(&t, colour, mode); });
        if (first.empty()) first = c;
        EXPECT_EQ(c, first) << o[0] << o[1] << o[2];
    }
}

TEST(FillTriangle, ClippingKeepsTheSpans) {
    const Triangle small{-5, -5, 20, 3, 3, 20};
    // The same triangle shifted by 10 both ways, so it fits whole on the 40 by 40 target. Cells 10
    // to 17 of that drawing map back to 0 to 7 of the clipped one, which must keep the same edges.
    const Triangle moved{5, 5, 30, 13, 13, 30};
    const Cells clipped = Footprint(8, 8, [&](Draw2D& d, const RGB565* colour, int mode) { d.FillTriangle(&small, colour, mode); });
    const Cells whole = Footprint(40, 40, [&](Draw2D& d, const RGB565* colour, int mode) { d.FillTriangle(&moved, colour, mode); });
    Cells window;
    for (const auto& p : whole)
        if (p.first >= 10 && p.first < 18 && p.second >= 10 && p.second < 18) window.insert({p.first - 10, p.second - 10});
    // Without this, two empty sets would compare equal and the test would pass with nothing drawn.
    EXPECT_FALSE(clipped.empty());
    EXPECT_EQ(clipped, window);
}

TEST(FillTriangle, BlendsEachPixelOnce) {
    // In turn: inside the target, touching its borders, spilling over the left, right and bottom,
    // and flattened to one row.
    const Triangle cases[] = {{2, 1, 8, 5, 2, 9}, {0, 0, 11, 3, 4, 9}, {-3, 2, 14, 4, 5, 12}, {1, 4, 9, 4, 5, 4}};
    for (const Triangle& t : cases) {
        SCOPED_TRACE(testing::Message() << t.x0 << "," << t.y0 << " " << t.x1 << "," << t.y1 << " " << t.x2 << "," << t.y2);
        ExpectBlendedOnce(12, 10, [&](Draw2D& d, const RGB565* colour, int mode) { d.FillTriangle(&t, colour, mode); });
    }
}

TEST(Primitives, InvalidModesDrawNothing) {
    Draw2D d;
    Target t(6, 6, 0);
    Attach(d, t);
    const Point c{3, 3};
    const Triangle tri{0, 0, 5, 2, 2, 5};
    // The values just outside the valid range 0 to 5, one on each side.
    for (int bad : {-1, 6}) {
        d.FillCircle(&c, 2, &kColour, bad);
        d.FillTriangle(&tri, &kColour, bad);
    }
    EXPECT_TRUE(Covered(t, 0).empty());
}

}  // namespace
