/*
 * Draws textures through Draw2D into small targets in memory and compares the pixels with a slow
 * reference. A DrawRequest states the draw; Configure hands its settings to the Draw2D, while
 * ExpectUnscaled or ExpectScaled paints the same request into a second Target, pixel by pixel,
 * through Blend. Sweeps cover the orientations, blend modes, formats, key and mask, and worked
 * examples pin single pixels and steps so that the reference is not the sole judge. The random
 * test at the end has no reference image and watches just for writes outside the permitted
 * rectangle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Draw2DTestUtil.h"

namespace {

using d2test::Attach;
using d2test::OrientMap;
using d2test::ScaledSource;
using d2test::Swaps;
using d2test::Target;
using d2test::TempDir;
using d2test::TextureOp;

constexpr RGB565 kBackground = 0xFFFF;
// Full red and blue without green, a value Px does not reach at the sizes used here, so a pixel is
// key-coloured only where a test puts the key.
constexpr RGB565 kKey = 0xF81F;

// A column adds 3 and a row 0x100, so a wrong pixel's value tells where it was read: Px(2, 1) =
// 0x1000 + 0x100 + 6 + 1 = 0x1107.
RGB565 Px(int u, int v) { return static_cast<RGB565>(0x1000 + v * 0x100 + u * 3 + 1); }

std::vector<RGB565> Pixels(int w, int h, const std::function<RGB565(int, int)>& f) {
    std::vector<RGB565> out;
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) out.push_back(f(u, v));
    return out;
}

// A background that differs from pixel to pixel, so blends are visible.
void Pattern(Target& t) {
    // The cast wraps the sum at 16 bits: (0, 5) gives 0x2104 + 0xF000 = 0x11104, stored as 0x1104.
    // That does not matter as long as the drawn target and its reference are both filled here.
    for (int y = 0; y < t.h; ++y)
        for (int x = 0; x < t.w; ++x) t.At(x, y) = static_cast<RGB565>(0x2104 + x * 0x0841 + y * 0x3000);
}

// Colours and mask are functions of texture coordinates rather than textures, so the reference
// does not depend on how a texture stores or decodes its pixels.
struct DrawRequest {
    std::function<RGB565(int, int)> colour;  // source colour at texture (u, v)
    std::function<uint8_t(int, int)> mask;   // mask byte at texture (u, v), or empty
    Rect src;
    int orient = 0;
    int mode = 0;
    bool keyed = false;
};

void Blend(const DrawRequest& s, uint16_t& d, int u, int v) {
    const RGB565 c = s.colour(u, v);
    // A mask decides the pixel alone: the key and the blend mode are looked at only without one.
    if (s.mask) {
        // The shift turns a byte into a level from 0 to 31: 7 becomes 0, 8 becomes 1 and 248
        // becomes 31.
        d = PixelAlpha(d, c, s.mask(u, v) >> 3);
    } else if (!(s.keyed && c == kKey)) {
        d = TextureOp(s.mode, d, c);
    }
}

// Every source pixel lands on its orientation's footprint offset.
void ExpectUnscaled(Target& t, const DrawRequest& s, int x, int y) {
    const int sw = s.src.right - s.src.left, sh = s.src.bottom - s.src.top;
    for (int v = 0; v < sh; ++v)
        for (int u = 0; u < sw; ++u) {
            int X, Y;
            OrientMap(s.orient, u, v, sw, sh, X, Y);
            X += x;
            Y += y;
            // Clipping comes after the mapping, one pixel at a time, so a mirrored or turned draw
            // loses the right source pixels. OrientMap's offsets are relative to the rectangle,
            // hence the added src.left and src.top.
            if (X >= 0 && X < t.w && Y >= 0 && Y < t.h) Blend(s, t.At(X, Y), s.src.left + u, s.src.top + v);
        }
}

// Every destination pixel reads the source pixel its walk and steps give.
void ExpectScaled(Target& t, const DrawRequest& s, const Rect& dst) {
    const int sw = s.src.right - s.src.left, sh = s.src.bottom - s.src.top;
    const int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    // 16.16 source pixels for each destination pixel, rounded down: 4 columns into 8 give 0x40000
    // / 8 = 0x8000. When the axes swap, moving right in the destination walks down the source, so
    // the source height is divided by the destination width.
    const int64_t stepX = (static_cast<int64_t>(Swaps(s.orient) ? sh : sw) << 16) / dw;
    const int64_t stepY = (static_cast<int64_t>(Swaps(s.orient) ? sw : sh) << 16) / dh;
    for (int Y = 0; Y < dh; ++Y)
        for (int X = 0; X < dw; ++X) {
            const int tx = dst.left + X, ty = dst.top + Y;
            // Clipped pixels are skipped while X and Y go on counting from the unclipped corner,
            // so a cut does not move the sampling.
            if (tx < 0 || tx >= t.w || ty < 0 || ty >= t.h) continue;
            int u, v;
            ScaledSource(s.orient, X, Y, dw, dh, stepX, stepY, u, v);
            Blend(s, t.At(tx, ty), s.src.left + u, s.src.top + v);
        }
}

bool Configure(Draw2D& d, Texture& tex, Texture* mask, const DrawRequest& s) {
    // SetTexture comes first because it also loads the texture's own key setting, which the next
    // two calls replace. The chain below stops at the first setter that refuses.
    d.SetTexture(&tex);
    d.SetColorKeyEnable(s.keyed);
    d.SetColorKey(kKey);
    return d.SetMask(mask) && d.SetOrientation(s.orient) && d.SetBlendMode(s.mode);
}

std::string Describe(const DrawRequest& s) {
    return "orientation " + std::to_string(s.orient) + " mode " + std::to_string(s.mode) + " keyed " +
           std::to_string(s.keyed) + " src " + std::to_string(s.src.left) + "," + std::to_string(s.src.top) + "," +
           std::to_string(s.src.right) + "," + std::to_string(s.src.bottom);
}

// GoogleTest builds a new fixture for each test, so settings left on d carry over from draw to
// draw within a test but not into the next one.
class Draw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Ok());
        ASSERT_EQ(rgb.Create(Texture::ATTR_RGB565, 4, 3, Pixels(4, 3, Px).data(), 2, nullptr), TEXTURE_OK);
    }
    TempDir dir;
    Texture rgb;  // 4 x 3, every pixel different
    Draw2D d;
};

// The unscaled placement and clipping on each side, for every orientation,
// of the whole texture and of an inner source rectangle.
TEST_F(Draw, UnscaledOrientationsAndClipping) {
    // Right and bottom are exclusive: the second rectangle is 3 x 2 pixels, the third a single row
    // of 3. None is square, so a mix-up of width and height shows.
    const Rect sources[] = {{0, 0, 4, 3}, {1, 1, 4, 3}, {0, 1, 3, 2}};
    // On the 7 x 6 target these range from fully inside to fully outside. At x = -3 the 4-wide
    // texture keeps one column, while turned to 3 wide it keeps none.
    const struct { int x, y; } places[] = {{2, 2}, {-2, 1}, {5, 1}, {1, -2}, {1, 4}, {-1, -1}, {5, 4}, {-3, 3}, {7, 0}, {0, -4}};
    for (int orient = 0; orient < 6; ++orient)
        for (const Rect& src : sources)
            for (const auto& p : places) {
                DrawRequest s{Px, {}, src, orient};
                Target got(7, 6, kBackground), want(7, 6, kBackground);
                Attach(d, got);
                ASSERT_TRUE(Configure(d, rgb, nullptr, s));
                d.DrawTexture(p.x, p.y, &src);
                ExpectUnscaled(want, s, p.x, p.y);
                EXPECT_EQ(got.px, want.px) << Describe(s) << " at " << p.x << "," << p.y;
            }
}

TEST_F(Draw, UnscaledExamples) {
    Target t(6, 3, kBackground);
    Attach(d, t);
    d.SetTexture(&rgb);
    // Two columns are cut on the left, so target columns 0 and 1 show source columns 2 and 3.
    d.DrawTexture(-2, 0, nullptr);
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(t.At(0, v), Px(2, v));
        EXPECT_EQ(t.At(1, v), Px(3, v));
        EXPECT_EQ(t.At(2, v), kBackground);
    }
    // Same size, so the storage stays where it is and the pointer held by d remains valid.
    t.px.assign(t.px.size(), kBackground);
    ASSERT_TRUE(d.SetOrientation(ORIENT_FLIP_H));
    // Mirrored, source column 3 falls on x = -2 and column 0 on x = 1. The same left cut now
    // removes columns 3 and 2.
    d.DrawTexture(-2, 0, nullptr);
    EXPECT_EQ(t.At(0, 0), Px(1, 0));
    EXPECT_EQ(t.At(1, 0), Px(0, 0));
    EXPECT_EQ(t.At(2, 0), kBackground);

    // Flipped upside down: the last row comes first.
    t.px.assign(t.px.size(), kBackground);
    ASSERT_TRUE(d.SetOrientation(ORIENT_FLIP_V));
    d.DrawTexture(0, 0, nullptr);
    EXPECT_EQ(t.At(0, 0), Px(0, 2));
    EXPECT_EQ(t.At(3, 2), Px(3, 0));

    // Quarter turn of a 3 x 2 source: (0,0) to (1,0), (2,1) to (0,2).
    Target r(4, 4, kBackground);
    Attach(d, r);
    const Rect src{0, 0, 3, 2};
    ASSERT_TRUE(d.SetOrientation(ORIENT_ROT90));
    d.DrawTexture(0, 0, &src);
    EXPECT_EQ(r.At(1, 0), Px(0, 0));
    EXPECT_EQ(r.At(0, 2), Px(2, 1));
    r.px.assign(r.px.size(), kBackground);
    ASSERT_TRUE(d.SetOrientation(ORIENT_TRANSPOSE));
    d.DrawTexture(0, 0, &src);
    EXPECT_EQ(r.At(1, 2), Px(2, 1));
}

// Scaled draws: enlarged, same size and shrunk, clipped on each side by cuts
// that fall on whole source pixels, for every orientation.
TEST_F(Draw, ScaledOrientationsAndClipping) {
    Texture big;  // 8 x 6, for the shrinking cases
    ASSERT_EQ(big.Create(Texture::ATTR_RGB565, 8, 6, Pixels(8, 6, Px).data(), 2, nullptr), TEXTURE_OK);
    struct Case {
        Texture* tex;
        int w, h;  // the destination's size for orientations that keep the axes
        int x, y;
    };
    // The cuts are whole source pixels: at double size, -2 and -4 remove one and two. This matters
    // because the draw restarts its walk at a whole source column after a left cut, while the
    // reference goes on from the unclipped corner; with a fractional cut the two could differ.
    const Case cases[] = {
        {&rgb, 8, 6, 1, 1},   {&rgb, 8, 6, -2, 0},  {&rgb, 8, 6, 4, 2},  {&rgb, 8, 6, 0, -4}, {&rgb, 8, 6, 2, 4},
        {&rgb, 8, 6, -4, -2}, {&rgb, 4, 3, -1, 2},  {&rgb, 4, 3, 7, 1},  {&rgb, 4, 3, 3, -1}, {&rgb, 4, 3, 0, 8},
        {&big, 4, 3, 1, 1},   {&big, 4, 3, -1, -2}, {&big, 4, 3, 7, 8},
    };
    for (int orient = 0; orient < 6; ++orient)
        for (const Case& c : cases) {
            // Swapped orientations get a destination with its sides exchanged, which keeps the
            // scale equal on both axes.
            const int w = Swaps(orient) ? c.h : c.w, h = Swaps(orient) ? c.w : c.h;
            Rect dst{c.x, c.y, c.x + w, c.y + h};
            // Copied before the draw, which overwrites dst with the clipped rectangle; the
            // reference needs the original size for its steps.
            const Rect unclipped = dst;
            DrawRequest s{Px, {}, Rect{0, 0, c.tex->GetWidth(), c.tex->GetHeight()}, orient};
            Target got(10, 10, kBackground), want(10, 10, kBackground);
            Attach(d, got);
            ASSERT_TRUE(Configure(d, *c.tex, nullptr, s));
            d.DrawTextureScaled(&dst, nullptr);
            ExpectScaled(want, s, unclipped);
            EXPECT_EQ(got.px, want.px) << Describe(s) << " into " << c.w << "x" << c.h << " at " << c.x << "," << c.y;
            // Checks the rectangle written back: 8 wide at x = 4 would end at 12 and comes back as
            // 4 to 10.
            EXPECT_EQ(dst.left, std::max(c.x, 0));
            EXPECT_EQ(dst.top, std::max(c.y, 0));
            EXPECT_EQ(dst.right, std::min(c.x + w, 10));
            EXPECT_EQ(dst.bottom, std::min(c.y + h, 10));
        }
}

TEST_F(Draw, ScaledHalfAndDoubleSteps) {
    Texture strip;
    ASSERT_EQ(strip.Create(Texture::ATTR_RGB565, 8, 1, Pixels(8, 1, Px).data(), 2, nullptr), TEXTURE_OK);
    Target t(16, 1, kBackground);
    Attach(d, t);
    d.SetTexture(&strip);
    Rect twice{0, 0, 16, 1};
    d.DrawTextureScaled(&twice, nullptr);
    // 8 columns over 16 pixels: 0x80000 / 16 = 0x8000, half a column each, so columns are shown
    // twice.
    EXPECT_EQ(d.stepX.raw, 0x8000);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(t.At(x, 0), Px(x / 2, 0)) << x;
    // The first draw covered the whole target, so it is cleared to let the shorter draw show where
    // it ends.
    t.px.assign(16, kBackground);
    Rect half{0, 0, 4, 1};
    d.DrawTextureScaled(&half, nullptr);
    // 0x80000 / 4 = 0x20000, two columns a pixel, so odd columns are skipped.
    EXPECT_EQ(d.stepX.raw, 0x20000);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(t.At(x, 0), Px(x * 2, 0)) << x;
    EXPECT_EQ(t.At(4, 0), kBackground);
}

// The emulator's frame: 224 x 144 scaled onto the whole 320 x 240 screen.
TEST_F(Draw, EmulatorFrame) {
    // Numbers the pixels in reading order. The largest, 143 x 224 + 223 = 32255, fits 16 bits, so
    // no two are equal.
    const auto frameColour = [](int u, int v) { return static_cast<RGB565>(v * 224 + u); };
    Texture frame;
    ASSERT_EQ(frame.Create(Texture::ATTR_RGB565, 224, 144, Pixels(224, 144, frameColour).data(), 2, nullptr), TEXTURE_OK);
    Target t(320, 240, 0xFFFF);
    Attach(d, t);
    d.SetTexture(&frame);
    Rect dst{0, 0, 320, 240};
    d.DrawTextureScaled(&dst, nullptr);
    // 224 x 65536 / 320 = 45875.2, rounded down.
    EXPECT_EQ(d.stepX.raw, 45875);
    // 144 x 65536 / 240 = 39321.6, rounded down. Steps that are slightly short cannot run past the
    // source: the last row is 239 x 39321 >> 16 = 143.
    EXPECT_EQ(d.stepY.raw, 39321);
    EXPECT_EQ(dst.left, 0);
    EXPECT_EQ(dst.top, 0);
    EXPECT_EQ(dst.right, 320);
    EXPECT_EQ(dst.bottom, 240);
    // Counted rather than checked one by one, so a broken draw gives one failure instead of up to
    // 76800.
    int mismatches = 0;
    for (int Y = 0; Y < 240; ++Y)
        for (int X = 0; X < 320; ++X)
            if (t.At(X, Y) != frameColour((X * 45875) >> 16, (Y * 39321) >> 16)) ++mismatches;
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(t.At(319, 239), frameColour(223, 143));
    EXPECT_EQ(t.At(0, 0), frameColour(0, 0));
}

// Plain copies by every kind of step: the same size, a little wider, a
// little under twice, twice, three times and shrunk, from rows of odd
// widths, whole or cut on the left so the row's end comes early: every
// destination pixel holds the source column its step gives.
TEST_F(Draw, ScaledRowsOfEveryStepAndWidth) {
    // A row spans at most 223 x 3 + 1 = 670, below the 1000 between rows, so the two rows share no
    // value.
    const auto colour = [](int u, int v) { return static_cast<RGB565>(v * 1000 + u * 3 + 1); };
    for (int sw : {7, 13, 64, 224}) {
        Texture strip;
        ASSERT_EQ(strip.Create(Texture::ATTR_RGB565, uint16_t(sw), 2, Pixels(sw, 2, colour).data(), 2, nullptr),
                  TEXTURE_OK);
        for (int dw : {sw, sw + 1, 2 * sw - 1, 2 * sw, 3 * sw + 2, sw / 2 + 1, 320})
            for (int cut : {0, 1, 3}) {
                SCOPED_TRACE(std::to_string(sw) + " wide into " + std::to_string(dw) + ", cut " + std::to_string(cut));
                // Wider than the largest draw, 3 x 224 + 2 = 674, so the pixel just past the
                // destination exists and can be checked.
                Target t(1000, 2, 0xFFFF);
                Attach(d, t);
                d.SetTexture(&strip);
                Rect dst{0, 0, dw, 2};
                // The cut narrows the source, not the destination, and so changes the step: 7
                // columns cut by 3 and drawn 8 wide use step 0x8000 and show columns 3, 3, 4, 4,
                // 5, 5, 6, 6.
                const Rect from{cut, 0, sw, 2};
                d.DrawTextureScaled(&dst, &from);
                // Taken from the draw itself, so this test judges the sampling for a given step,
                // not the step. x * step stays below sw << 16, at most 224 << 16, which 32 bits
                // hold.
                const uint32_t step = static_cast<uint32_t>(d.stepX.raw);
                // Counts each wrong pixel but reports just the first three by position.
                int wrong = 0;
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < dw; ++x)
                        if (t.At(x, y) != colour(cut + int((x * step) >> 16), y) && ++wrong <= 3)
                            ADD_FAILURE() << "pixel " << x << "," << y;
                EXPECT_EQ(wrong, 0);
                EXPECT_EQ(t.At(dw, 0), 0xFFFF) << "nothing past the destination";
            }
    }
}

TEST_F(Draw, ScaledLeftCutRoundsToSourceColumns) {
    const auto frameColour = [](int u, int v) { return static_cast<RGB565>(v * 224 + u); };
    Texture frame;
    ASSERT_EQ(frame.Create(Texture::ATTR_RGB565, 224, 144, Pixels(224, 144, frameColour).data(), 2, nullptr), TEXTURE_OK);
    Target t(320, 240, 0xFFFF);
    Attach(d, t);
    d.SetTexture(&frame);
    // The left half of the destination lies off the target. The step still comes from the full 320
    // pixels.
    Rect dst{-160, 0, 160, 240};
    d.DrawTextureScaled(&dst, nullptr);
    EXPECT_EQ(dst.left, 0);
    EXPECT_EQ(dst.right, 160);
    // The 160 hidden pixels cover 160 x 45875 >> 16 = 111 source columns, rounded down from
    // 111.9995.
    EXPECT_EQ(d.srcLeft, 111);
    for (int Y : {0, 100, 239}) {
        EXPECT_EQ(t.At(0, Y), frameColour(111, (Y * 39321) >> 16));
        // The walk starts again at column 111 with no fraction carried over: 111 + (159 x 45875 >>
        // 16) = 222. Counting from the unclipped edge would give 319 x 45875 >> 16 = 223.
        EXPECT_EQ(t.At(159, Y), frameColour(111 + ((159 * 45875) >> 16), (Y * 39321) >> 16));
        EXPECT_EQ(t.At(160, Y), 0xFFFF);
    }
}

// Every unmasked member, keyed or not, against the reference: each blend-mode
// column applies its operation and keyed members skip key-coloured pixels
// (for palette textures, every index whose colour is the key).
TEST_F(Draw, EveryUnmaskedMemberBlendsAndKeys) {
    // The key colour sits at indices 2 and 5, so skipping a single index would not be enough.
    const std::vector<RGB565> colours = {0x0841, 0x7BEF, kKey, 0xF800, 0x07E0, kKey, 0x001F, 0xC618};
    std::vector<uint8_t> indices;
    // 5 and 8 have no common factor, so the first eight pixels already use all eight colours.
    for (int i = 0; i < 12; ++i) indices.push_back(static_cast<uint8_t>((i * 5) % 8));
    Texture pal;
    ASSERT_EQ(d2test::LoadPaletteTexture(pal, dir, 4, 3, colours, indices, kKey), TEXTURE_OK);
    const auto palColour = [&](int u, int v) { return colours[indices[static_cast<size_t>(v * 4 + u)]]; };
    // Four of the twelve pixels hold the key: (1, 0), (0, 1), (3, 1) and (2, 2).
    const auto rgbColour = [](int u, int v) { return (u + v) % 3 == 1 ? kKey : Px(u, v); };
    Texture keyedRgb;
    ASSERT_EQ(keyedRgb.Create(Texture::ATTR_RGB565, 4, 3, Pixels(4, 3, rgbColour).data(), 2, nullptr), TEXTURE_OK);

    for (int kind = 0; kind < 2; ++kind)
        for (int format = 0; format < 2; ++format)
            for (int keyed = 0; keyed < 2; ++keyed)
                for (int orient = 0; orient < 6; ++orient)
                    for (int mode = 0; mode < 6; ++mode) {
                        Texture& tex = format ? pal : keyedRgb;
                        DrawRequest s;
                        // The two lambdas have different types; naming std::function gives both
                        // branches a common one.
                        s.colour = format ? std::function<RGB565(int, int)>(palColour) : rgbColour;
                        s.src = Rect{0, 0, 4, 3};
                        s.orient = orient;
                        s.mode = mode;
                        s.keyed = keyed;
                        Target got(10, 10, 0), want(10, 10, 0);
                        Pattern(got);
                        Pattern(want);
                        Attach(d, got);
                        ASSERT_TRUE(Configure(d, tex, nullptr, s));
                        if (kind == 0) {
                            d.DrawTexture(1, 2, nullptr);
                            ExpectUnscaled(want, s, 1, 2);
                        } else {
                            // Double size in either case: 8 x 6, or 6 x 8 when the axes swap.
                            Rect dst = Swaps(orient) ? Rect{1, 1, 7, 9} : Rect{1, 1, 9, 7};
                            const Rect unclipped = dst;
                            d.DrawTextureScaled(&dst, nullptr);
                            ExpectScaled(want, s, unclipped);
                        }
                        EXPECT_EQ(got.px, want.px) << "kind " << kind << " format " << format << " " << Describe(s);
                    }
}

// Masked members: mask bytes 0..7 leave the target, 248..255 copy the
// source exactly, others blend by byte >> 3; the colour key does not apply.
TEST_F(Draw, EveryMaskedMemberBlendsByMaskLevel) {
    const uint8_t edges[16] = {0, 1, 2, 3, 4, 5, 6, 7, 248, 249, 250, 251, 252, 253, 254, 255};
    // Levels from 8 >> 3 = 1 to 247 >> 3 = 30, where source and target both count.
    const uint8_t middles[16] = {8, 15, 16, 64, 100, 127, 128, 129, 160, 200, 240, 247, 9, 31, 33, 90};
    const std::vector<RGB565> colours = {kKey, 0x0841, 0xFFFF, 0x1234, 0x8410, 0x07E0, 0xF800, 0x001F};
    std::vector<uint8_t> indices;
    for (int i = 0; i < 16; ++i) indices.push_back(static_cast<uint8_t>((i * 3) % 8));
    Texture pal;
    ASSERT_EQ(d2test::LoadPaletteTexture(pal, dir, 4, 4, colours, indices, kKey), TEXTURE_OK);
    const auto palColour = [&](int u, int v) { return colours[indices[static_cast<size_t>(v * 4 + u)]]; };
    // The key colour lies on the diagonal and must still be drawn.
    const auto rgbColour = [](int u, int v) { return u == v ? kKey : Px(u, v); };
    // Stored with the texture, so that SetTexture turns the key on, as asserted further down.
    const uint32_t key = kKey;
    Texture keyedRgb;
    ASSERT_EQ(keyedRgb.Create(Texture::ATTR_RGB565, 4, 4, Pixels(4, 4, rgbColour).data(), 2, &key), TEXTURE_OK);

    for (const uint8_t* bytes : {edges, middles}) {
        Texture mask;
        ASSERT_EQ(mask.Create(0, 4, 4, bytes, 1, nullptr), TEXTURE_OK);
        const auto maskByte = [bytes](int u, int v) { return bytes[v * 4 + u]; };
        for (int kind = 0; kind < 2; ++kind)
            for (int format = 0; format < 2; ++format)
                for (int orient = 0; orient < 6; ++orient) {
                    Texture& tex = format ? pal : keyedRgb;
                    DrawRequest s;
                    s.colour = format ? std::function<RGB565(int, int)>(palColour) : rgbColour;
                    s.mask = maskByte;
                    s.src = Rect{0, 0, 4, 4};
                    s.orient = orient;
                    Target got(10, 10, 0), want(10, 10, 0);
                    Pattern(got);
                    Pattern(want);
                    // Taken after the pattern and before the draw: what pixels at level 0 must
                    // still hold.
                    const Target before = got;
                    Attach(d, got);
                    // Configure is not used here: s.keyed is false, so it would switch off the key
                    // that the mask has to override.
                    d.SetTexture(&tex);
                    ASSERT_EQ(d.colorKeyOn, 1u);
                    ASSERT_TRUE(d.SetMask(&mask));
                    ASSERT_TRUE(d.SetOrientation(orient));
                    ASSERT_TRUE(d.SetBlendMode(BLEND_ADD));  // not consulted
                    if (kind == 0) {
                        d.DrawTexture(3, 2, nullptr);
                        ExpectUnscaled(want, s, 3, 2);
                    } else {
                        // 4 x 4 is square, so the rectangle also suits the orientations that swap
                        // the axes.
                        Rect dst{3, 2, 7, 6};  // same size, so each source pixel lands once
                        d.DrawTextureScaled(&dst, nullptr);
                        ExpectScaled(want, s, Rect{3, 2, 7, 6});
                    }
                    EXPECT_EQ(got.px, want.px) << "kind " << kind << " format " << format << " " << Describe(s);
                    // Compares pointers to tell which array is in use. The middle levels have no
                    // exact result to state without PixelAlpha, so they end here.
                    if (bytes != edges) continue;
                    for (int v = 0; v < 4; ++v)
                        for (int u = 0; u < 4; ++u) {
                            int X, Y;
                            OrientMap(orient, u, v, 4, 4, X, Y);
                            // States the two extremes without PixelAlpha, which the reference
                            // above relies on.
                            const RGB565 expected = maskByte(u, v) < 8 ? before.At(3 + X, 2 + Y) : s.colour(u, v);
                            EXPECT_EQ(got.At(3 + X, 2 + Y), expected) << "kind " << kind << " format " << format
                                                                       << " orientation " << orient << " u " << u << " v " << v;
                        }
                }
    }
}

TEST_F(Draw, MaskIsAddressedWithTheTextureWidthAndMustCoverTheRead) {
    std::vector<uint8_t> bytes(16);
    // 15, 31 and so on up to 255: each byte falls on a different level, so a mask byte read from
    // the wrong place changes the result.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 16 + 15);
    Texture wideMask, shortMask;
    // The mask's own width plays no part: pixel (0, 2) uses byte 2 x 4 + 0 = 8, which in the
    // mask's 8 x 2 shape would be the start of its second row.
    ASSERT_EQ(wideMask.Create(0, 8, 2, bytes.data(), 1, nullptr), TEXTURE_OK);  // 16 bytes for a 4 x 3 texture
    ASSERT_EQ(shortMask.Create(0, 4, 2, bytes.data(), 1, nullptr), TEXTURE_OK);  // 8 bytes: two rows only

    DrawRequest s{Px, [&](int u, int v) { return bytes[static_cast<size_t>(v * 4 + u)]; }, Rect{0, 0, 4, 3}};
    Target got(6, 5, 0), want(6, 5, 0);
    Attach(d, got);
    d.SetTexture(&rgb);
    ASSERT_TRUE(d.SetMask(&wideMask));
    d.DrawTexture(1, 1, nullptr);
    ExpectUnscaled(want, s, 1, 1);
    EXPECT_EQ(got.px, want.px);

    const Target untouched(6, 5, 0);
    got.px = untouched.px;
    // The full draw reads 12 mask bytes and this mask has 8. The whole draw is refused, including
    // the two rows it could cover.
    ASSERT_TRUE(d.SetMask(&shortMask));
    d.DrawTexture(1, 1, nullptr);
    EXPECT_EQ(got.px, untouched.px) << "a mask too short for the draw is refused";
    Rect dst{0, 0, 6, 5};
    d.DrawTextureScaled(&dst, nullptr);
    EXPECT_EQ(got.px, untouched.px) << "also when scaled";

    // The two rows the short mask covers may be drawn.
    const Rect top{0, 0, 4, 2};
    d.DrawTexture(1, 1, &top);
    want.px = untouched.px;
    s.src = top;
    ExpectUnscaled(want, s, 1, 1);
    EXPECT_EQ(got.px, want.px);
}

TEST_F(Draw, RefusedDrawsLeaveTheTargetAlone) {
    Texture raw, noPalette, empty;
    ASSERT_EQ(raw.Create(Texture::ATTR_RAW | Texture::ATTR_RGB565, 4, 3, Pixels(4, 3, Px).data(), 2, nullptr), TEXTURE_OK);
    const uint8_t idx[12] = {};
    ASSERT_EQ(noPalette.Create(1, 4, 3, idx, 1, nullptr), TEXTURE_OK);
    Target t(8, 8, kBackground);
    const std::vector<uint16_t> clean = t.px;
    Attach(d, t);

    // A good texture is set first to show that a raw one does not just get ignored: it leaves no
    // texture current.
    d.SetTexture(&rgb);
    d.SetTexture(&raw);
    EXPECT_EQ(d.texture, nullptr);
    d.DrawTexture(0, 0, nullptr);
    Rect dst{0, 0, 8, 8};
    d.DrawTextureScaled(&dst, nullptr);
    EXPECT_EQ(t.px, clean) << "raw texture";

    d.SetTexture(&noPalette);
    d.DrawTexture(0, 0, nullptr);
    d.DrawTextureScaled(&dst, nullptr);
    EXPECT_EQ(t.px, clean) << "palette texture without palette";

    d.SetTexture(&empty);
    d.DrawTexture(0, 0, nullptr);
    EXPECT_EQ(t.px, clean) << "texture without pixels";

    d.SetTexture(&rgb);
    // In order: past the right edge, left of the texture, past the bottom, zero width, right
    // before left, bottom before top. A source rectangle that sticks out is refused, not clipped.
    const Rect refused[] = {{0, 0, 5, 3}, {-1, 0, 2, 2}, {0, 0, 4, 4}, {2, 0, 2, 3}, {3, 0, 1, 3}, {0, 2, 4, 1}};
    for (const Rect& src : refused) {
        d.DrawTexture(0, 0, &src);
        // Made anew for each pass because the draw may write to it.
        Rect dd{0, 0, 8, 8};
        d.DrawTextureScaled(&dd, &src);
    }
    EXPECT_EQ(t.px, clean) << "source rectangles empty or outside the texture";

    // The first four just miss: x = 8 is one past the last column, and the 4-wide texture at x =
    // -4 ends at column -1.
    const struct { int x, y; } outside[] = {{8, 0}, {0, 8}, {-4, 0}, {0, -3}, {100, 100}, {-100000, 0}};
    for (const auto& p : outside) d.DrawTexture(p.x, p.y, nullptr);
    // The last two lie within the target but are empty: zero width, and right before left.
    const Rect dstOutside[] = {{8, 0, 12, 4}, {0, 8, 4, 12}, {-4, 0, 0, 4}, {0, -4, 4, 0}, {3, 3, 3, 5}, {5, 3, 4, 5}};
    // Taken by value, since the call needs a rectangle it can change.
    for (Rect r : dstOutside) d.DrawTextureScaled(&r, nullptr);
    EXPECT_EQ(t.px, clean) << "footprints outside the target";
}

TEST_F(Draw, OriginMovesEveryDrawAndScaledReportsTheMovedRectangle) {
    Target got(8, 8, kBackground), want(8, 8, kBackground);
    Attach(d, got);
    d.SetTexture(&rgb);
    d.SetOrigin(2, 3);
    d.DrawTexture(-1, 1, nullptr);
    const DrawRequest s{Px, {}, Rect{0, 0, 4, 3}};
    // Origin (2, 3) plus position (-1, 1) gives (1, 4).
    ExpectUnscaled(want, s, 1, 4);
    EXPECT_EQ(got.px, want.px);

    Rect dst{0, 0, 4, 3};
    d.DrawTextureScaled(&dst, nullptr);
    // The rectangle comes back with the origin already added, so passing it to another draw would
    // move it twice.
    EXPECT_EQ(dst.left, 2);
    EXPECT_EQ(dst.top, 3);
    EXPECT_EQ(dst.right, 6);
    EXPECT_EQ(dst.bottom, 6);
    // Columns 0 to 4 move to 10 to 14 on a target 8 wide, so nothing is left to draw.
    d.SetOrigin(10, 0);
    Rect gone{0, 0, 4, 3};
    d.DrawTextureScaled(&gone, nullptr);
    // The right edge is clipped before the left one is found past the target.
    EXPECT_EQ(gone.left, 10) << "written even when the draw is refused";
    EXPECT_EQ(gone.right, 8);
}

TEST_F(Draw, TextureStaysCurrentAcrossRecreationAndKeyIsCopied) {
    const uint32_t key = Px(1, 1);
    ASSERT_EQ(rgb.Create(Texture::ATTR_RGB565, 4, 3, Pixels(4, 3, Px).data(), 2, &key), TEXTURE_OK);
    Target t(4, 3, kBackground);
    Attach(d, t);
    d.SetTexture(&rgb);
    EXPECT_EQ(d.colorKeyOn, 1u);
    EXPECT_EQ(d.colorKey, Px(1, 1));
    // Flipping one bit changes each pixel, so the old contents cannot pass for the new.
    const auto other = [](int u, int v) { return static_cast<RGB565>(Px(u, v) ^ 0x0400); };
    ASSERT_EQ(rgb.Create(Texture::ATTR_RGB565, 4, 3, Pixels(4, 3, other).data(), 2, nullptr), TEXTURE_OK);
    // No SetTexture since the texture was created again: the draw must read its present pixels.
    d.DrawTexture(0, 0, nullptr);
    EXPECT_EQ(t.At(0, 0), other(0, 0));
    EXPECT_EQ(t.At(3, 2), other(3, 2));
    EXPECT_EQ(d.colorKeyOn, 1u) << "the key stays until the next SetTexture";
    d.SetTexture(nullptr);
    EXPECT_EQ(d.texture, nullptr);
}

TEST(Draw2DTarget, ClearFillsEveryPixel) {
    Draw2D d;
    Target t(5, 4, 0x1234);
    Attach(d, t);
    EXPECT_EQ(d.GetTarget(), t.px.data());
    d.Clear(255, 255, 255);
    for (uint16_t p : t.px) EXPECT_EQ(p, 0xFFFF);
    // The 8-bit parts lose their low three bits for red and blue: 255 becomes 31, giving 0xF800,
    // and 8 becomes 1, giving 0xF801.
    d.Clear(255, 0, 8);
    for (uint16_t p : t.px) EXPECT_EQ(p, 0xF801);
}

}  // namespace

namespace {

// Random draws, sensible and absurd, on a target with guard rows before and
// after it: nothing is written outside the clipped destination, and (under
// the sanitizers) nothing is read outside the texture or mask.
TEST(DrawRobustness, RandomDrawsStayInsideTheirRectangles) {
    constexpr int W = 23, H = 17, Guard = 64;
    std::vector<uint16_t> buffer(Guard + W * H + Guard, 0xABCD);
    // The target lies between two guards of 64 pixels, nearly three rows each, so a draw that
    // starts a little early or runs a little over hits a guard.
    uint16_t* target = buffer.data() + Guard;
    Texture tex, pal, mask;
    ASSERT_EQ(tex.Create(Texture::ATTR_RGB565, 7, 5, Pixels(7, 5, Px).data(), 2, nullptr), TEXTURE_OK);
    std::vector<uint8_t> maskBytes(7 * 5, 200);
    ASSERT_EQ(mask.Create(0, 7, 5, maskBytes.data(), 1, nullptr), TEXTURE_OK);
    Draw2D d;
    d.SetSize(W, H);
    d.SetTarget(target);

    // The fixed seed repeats the same draws on each run, so the draw number in a failure message
    // leads back to the same case.
    std::mt19937 rng(12345);
    auto next = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Of twenty values, about seventeen lie near the target, one is far off and two are close to
    // half the 32-bit limits. With halves, even the largest difference, INT32_MAX / 2 - INT32_MIN
    // / 2 = 2147483647, still fits an int.
    auto wild = [&]() {
        const int pick = next(0, 19);
        if (pick == 0) return INT32_MIN / 2 + next(0, 100);
        if (pick == 1) return INT32_MAX / 2 - next(0, 100);
        if (pick == 2) return next(-70000, 70000);
        return next(-6, 20);
    };
    for (int i = 0; i < 4000; ++i) {
        // Refilled for each draw, so a stray write is blamed on the draw that made it.
        std::fill(buffer.begin(), buffer.end(), 0xABCD);
        d.SetTexture(&tex);
        d.SetColorKeyEnable(next(0, 1));
        ASSERT_TRUE(d.SetMask(next(0, 3) == 0 ? &mask : nullptr));
        ASSERT_TRUE(d.SetOrientation(next(0, 5)));
        ASSERT_TRUE(d.SetBlendMode(next(0, 5)));
        Rect src{next(0, 6), next(0, 4), 0, 0};
        // One in ten is empty on this axis; otherwise right lies between left + 1 and the
        // texture's width of 7, so the rectangle never leaves the texture.
        src.right = next(0, 9) == 0 ? src.left : next(src.left + 1, 7);
        src.bottom = next(0, 9) == 0 ? src.top : next(src.top + 1, 5);
        const Rect* srcArg = next(0, 2) == 0 ? nullptr : &src;
        Rect box{0, 0, 0, 0};  // where writes may land
        if (next(0, 1)) {
            const int x = wild(), y = wild();
            d.DrawTexture(x, y, srcArg);
            const Rect s = srcArg ? src : Rect{0, 0, 7, 5};
            const bool swaps = d.orientation == ORIENT_ROT90 || d.orientation == ORIENT_TRANSPOSE;
            // 64-bit sizes keep x + fw from overflowing near the limits. The footprint's sides are
            // exchanged for the two orientations that swap axes.
            const int64_t fw = swaps ? s.bottom - s.top : s.right - s.left;
            const int64_t fh = swaps ? s.right - s.left : s.bottom - s.top;
            // Both ends are clamped to the target: 7 wide at x = -2 gives 0 to 5, and at x = 30
            // both ends become 23, an empty box in which no write is allowed.
            box = Rect{static_cast<int32_t>(std::clamp<int64_t>(x, 0, W)), static_cast<int32_t>(std::clamp<int64_t>(y, 0, H)),
                       static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} + fw, 0, W)),
                       static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + fh, 0, H))};
        } else {
            Rect dst{wild(), wild(), 0, 0};
            // One in five has an unrelated right edge, which may lie left of dst.left; the others
            // are 1 to 40 wide, up to well past the target's 23.
            dst.right = next(0, 4) == 0 ? wild() : static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t{dst.left} + next(1, 40)));
            dst.bottom = next(0, 4) == 0 ? wild() : static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t{dst.top} + next(1, 40)));
            d.DrawTextureScaled(&dst, srcArg);
            // The draw has replaced dst with its clipped rectangle, so writes are held to what it
            // reports. If right is not beyond left, each x counts as outside and any write fails.
            box = Rect{std::clamp(dst.left, 0, W), std::clamp(dst.top, 0, H), std::clamp(dst.right, 0, W), std::clamp(dst.bottom, 0, H)};
        }
        for (int g = 0; g < Guard; ++g) {
            // Walks both guards from their outer ends; ASSERT stops at the first bad draw instead
            // of repeating the failure for later ones.
            ASSERT_EQ(buffer[static_cast<size_t>(g)], 0xABCD) << "draw " << i;
            ASSERT_EQ(buffer[buffer.size() - 1 - static_cast<size_t>(g)], 0xABCD) << "draw " << i;
        }
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) {
                    // Pixels inside the box are not judged, so a refused draw passes as well.
                    ASSERT_EQ(target[y * W + x], 0xABCD) << "draw " << i << " wrote " << x << "," << y;
                }
    }
}

}  // namespace
