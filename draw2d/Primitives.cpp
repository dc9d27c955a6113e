#include <algorithm>
#include <cstring>

#include "Draw2D.h"

namespace {

// Primitive modes: 3 is three quarters colour, 5 one quarter (texture
// draws number these two the other way round).
RGB565 PrimitiveOp(int mode, RGB565 d, RGB565 c) {
    switch (mode) {
    case 0: return c;
    case 1: return PixelAddSat(d, c);
    case 2: return PixelSubSat(d, c);
    case 3: return PixelMix75(d, c);
    case 4: return PixelMix50(d, c);
    default: return PixelMix25(d, c);
    }
}

bool ValidMode(int mode) { return mode >= 0 && mode <= 5; }

}  // namespace

void Draw2D::FillRect(const Rect* r, const RGB565* colour, int mode) {
    fillColor = *colour;
    if (!ValidMode(mode) || !target) return;
    if (r->right < 0 || r->bottom < 0 || r->left > width || r->top > height) return;
    const int32_t left = std::max(r->left, 0), top = std::max(r->top, 0);
    const int32_t right = std::min(r->right, width), bottom = std::min(r->bottom, height);
    if (right <= left || bottom <= top) return;
    for (int32_t y = top; y < bottom; ++y) {
        RGB565* row = target + static_cast<ptrdiff_t>(y) * width;
        if (mode == 0) {
            std::fill(row + left, row + right, fillColor);
        } else {
            for (int32_t x = left; x < right; ++x) row[x] = PrimitiveOp(mode, row[x], fillColor);
        }
    }
}

// A blended circle or triangle touches each pixel once: coverage 1 means
// not yet blended. Without a coverage buffer a blended primitive draws
// nothing rather than blending pixels twice.
bool Draw2D::BeginBlended(int mode) {
    if (mode == 0) return true;
    if (!coverage) return false;
    std::memset(coverage, 1, static_cast<size_t>(width) * static_cast<size_t>(height));
    return true;
}

void Draw2D::EndBlended(int mode) {
    if (mode != 0 && coverage) std::memset(coverage, 0, static_cast<size_t>(width) * static_cast<size_t>(height));
}

void Draw2D::Plot(int64_t px, int64_t py, int mode) {
    if (px < 0 || px >= width || py < 0 || py >= height) return;
    const size_t i = static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px);
    if (mode == 0) {
        target[i] = fillColor;
    } else if (coverage[i] == 1) {
        target[i] = PrimitiveOp(mode, target[i], fillColor);
        coverage[i] = 0;
    }
}

void Draw2D::FillCircle(const Point* centre, int radius, const RGB565* colour, int mode) {
    if (!ValidMode(mode) || !target) {
        fillColor = *colour;
        return;
    }
    if (!BeginBlended(mode)) return;
    fillColor = *colour;
    const int64_t cx = centre->x, cy = centre->y;
    for (int64_t q = radius; q >= 1; --q) {
        int64_t x = q, y = 0, e = 0;
        auto plot8 = [&] {
            Plot(cx + x, cy + y, mode);
            Plot(cx + y, cy + x, mode);
            Plot(cx + y, cy - x, mode);
            Plot(cx + x, cy - y, mode);
            Plot(cx - x, cy - y, mode);
            Plot(cx - y, cy - x, mode);
            Plot(cx - y, cy + x, mode);
            Plot(cx - x, cy + y, mode);
        };
        for (int64_t n = 0; n < q; ++n) {
            plot8();
            if (e <= 0) {
                e += 2 * y + 1;
                y += 1;
            } else {
                e += 1 - 2 * x;
                x -= 1;
            }
        }
        if (x == y) plot8();
    }
    Plot(cx, cy, mode);
    EndBlended(mode);
}

// Rows from the top vertex to the bottom vertex, both included: the end rows
// take the same span rule as the rows between (a pointed end gives the
// vertex, a flat end the edge between its two vertices). Columns run from
// the smallest vertex x up to, not including, the largest.
void Draw2D::FillTriangle(const Triangle* tri, const RGB565* colour, int mode) {
    if (!ValidMode(mode) || !target) {
        fillColor = *colour;
        return;
    }
    if (!BeginBlended(mode)) return;
    fillColor = *colour;
    int64_t x0 = tri->x0, y0 = tri->y0, x1 = tri->x1, y1 = tri->y1, x2 = tri->x2, y2 = tri->y2;
    if (y0 < y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (y1 < y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        if (y0 < y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
    }
    const int64_t xmin = std::min({x0, x1, x2});
    const int64_t xmax = std::max({x0, x1, x2});
    // Rows outside the target plot nothing, so the walk skips them.
    const int64_t yFrom = std::max<int64_t>(y2, 0);
    const int64_t yTo = std::min<int64_t>(y0, static_cast<int64_t>(height) - 1);
    for (int64_t y = yFrom; y <= yTo; ++y) {
        int64_t a, b;
        if (y0 == y2) {
            a = xmin;
            b = xmax;
        } else {
            const int64_t u = (x0 - x2) * (y - y2) / (y0 - y2) + x2;
            if (y > y1) {
                const int64_t o = y1 == y0 ? x0 : (x1 - x0) * (y - y0) / (y1 - y0) + x0;
                a = std::min(o, u);
                b = std::max(o, u);
            } else {
                const int64_t t = y1 == y2 ? x1 : (x1 - x2) * (y - y2) / (y1 - y2) + x2;
                a = std::min(t, u);
                b = std::max(t, u);
            }
        }
        const int64_t from = std::max({a, xmin, int64_t{0}});
        const int64_t to = std::min({b, xmax - 1, static_cast<int64_t>(width) - 1});
        for (int64_t x = from; x <= to; ++x) Plot(x, y, mode);
    }
    EndBlended(mode);
}
