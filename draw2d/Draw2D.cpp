/*
 * Prepares texture draws into a caller's RGB565 buffer and hands the pixel loop to one blitter
 * picked from a table. The setters keep the drawing state in the object. A draw validates the
 * source rectangle, clips the destination against the target, trims the matching source edges,
 * stores the result in the public fields and calls the blitter, which reads those fields. SetSize,
 * a target and a texture must be in place first, otherwise a draw returns without plotting.
 */
#include "Draw2D.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "Blitters.h"

namespace {

// Removes cuts, given in footprint columns and rows, from the source edges
// that the orientation maps to each side of the footprint.
void TrimSource(Rect& s, int orientation, int64_t leftCut, int64_t rightCut, int64_t topCut, int64_t bottomCut) {
    // Cuts can be larger than the rectangle, so the edges are moved in 64 bits and tested for
    // emptiness before they are narrowed.
    int64_t l = s.left, t = s.top, r = s.right, b = s.bottom;
    switch (orientation) {
    case ORIENT_NORMAL: l += leftCut; r -= rightCut; t += topCut; b -= bottomCut; break;
    case ORIENT_FLIP_V: l += leftCut; r -= rightCut; b -= topCut; t += bottomCut; break;
    case ORIENT_FLIP_H: r -= leftCut; l += rightCut; t += topCut; b -= bottomCut; break;
    // A 10 by 20 source covers 20 by 10 here: leftCut 3 lowers the source bottom from 20 to 17,
    // and topCut 2 raises its left from 0 to 2.
    case ORIENT_ROT90: b -= leftCut; t += rightCut; l += topCut; r -= bottomCut; break;
    case ORIENT_ROT180: r -= leftCut; l += rightCut; b -= topCut; t += bottomCut; break;
    default: t += leftCut; b -= rightCut; l += topCut; r -= bottomCut; break;
    }
    // An emptied rectangle stays empty; the values only need to say so.
    if (l >= r || t >= b) {
        s = Rect{0, 0, 0, 0};
        return;
    }
    s = Rect{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r), static_cast<int32_t>(b)};
}

bool SwapsAxes(int orientation) { return orientation == ORIENT_ROT90 || orientation == ORIENT_TRANSPOSE; }

// Source pixels per destination pixel. Equal to Fixed16(n) / Fixed16(d) for
// the sizes that fit Fixed16 integers; larger ones keep their true values.
// The step is then lowered, if rounding made it necessary, so that the last
// destination pixel still reads inside the source.
Fixed16 ScaleStep(int32_t n, int64_t d) {
    Fixed16 step;
    if (n < 32768 && d < 32768) {
        step = Fixed16::FromInt(n) / Fixed16::FromInt(static_cast<int32_t>(d));
    } else {
        // From 32768 up, FromInt would wrap, so the quotient is taken from the plain integers.
        const float q = static_cast<float>(n) / static_cast<float>(d);
        const double v = static_cast<double>(q) * 65536.0;
        // The step is an unsigned 32-bit pattern: 40000 source pixels onto 1 give 2621440000,
        // which turns raw negative, so readers must cast it back to uint32_t.
        step = Fixed16::FromRaw(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))));
    }
    // The last destination pixel reads at (s * (d - 1)) >> 16, which must stay below n. For 100
    // pixels onto 200, s is 32768 and the last read is 32768 * 199 >> 16 = 99. d must be at least
    // 1; both callers' rectangles are checked for that.
    uint64_t s = static_cast<uint32_t>(step.raw);
    while (s > 0 && ((s * static_cast<uint64_t>(d - 1)) >> 16) >= static_cast<uint64_t>(n)) --s;
    return Fixed16::FromRaw(static_cast<int32_t>(static_cast<uint32_t>(s)));
}

// The integer part of step * cut.
int64_t CutInSource(Fixed16 step, int64_t cut) {
    // A half step (32768) and a cut of 5 give 2. Rounding down matters: two rounded-down parts
    // never add up to more than the rounded-down whole, so the bound set by ScaleStep still holds
    // on the trimmed source.
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(step.raw)) * static_cast<uint64_t>(cut)) >> 16);
}

// Signed overflow is undefined in C++, so the sum is formed in unsigned arithmetic.
int32_t AddWrap(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

Draw2D::Draw2D() { FillBlitterTable(blitters); }

Draw2D::~Draw2D() { delete[] coverage; }

void Draw2D::SetSize(int w, int h) {
    width = w;
    height = h;
    delete[] coverage;
    coverage = nullptr;
    // A failed allocation leaves coverage null, which the blended circles and triangles test for;
    // texture draws do not use it.
    if (w > 0 && h > 0) coverage = new (std::nothrow) uint8_t[static_cast<size_t>(w) * static_cast<size_t>(h)];
}

void Draw2D::Clear(uint8_t r, uint8_t g, uint8_t b) {
    if (!target || width <= 0 || height <= 0) return;
    const RGB565 c = MakeRgb565(r, g, b);
    // The target is one run of width * height pixels, with no padding between rows.
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < n; ++i) target[i] = c;
}

void Draw2D::SetTexture(Texture* t) {
    if (!t || (t->GetAttr() & Texture::ATTR_RAW)) {
        texture = nullptr;
        return;
    }
    texture = t;
    // Binding a texture replaces both colour key settings with its own, so a caller's override has
    // to come after SetTexture. Unbinding leaves them as they were.
    SetColorKeyEnable(t->HasColorKey());
    SetColorKey(static_cast<RGB565>(t->GetColorKey() & 0xFFFFu));
}

bool Draw2D::SetBlendMode(int mode) {
    if (mode < 0 || mode > 5) return false;
    blendMode = mode;
    return true;
}

bool Draw2D::SetOrientation(int orient) {
    if (orient < 0 || orient > 5) return false;
    orientation = orient;
    return true;
}

bool Draw2D::SetMask(Texture* m) {
    // Only the pixel size is checked here; whether the mask is large enough depends on the source
    // rectangle and is tested at draw time.
    if (m && m->GetBytesPerPixel() != 1) return false;
    mask = m;
    return true;
}

void Draw2D::SelectBlitter(bool scaled) {
    // A null blit tells the draw entries that no member fits the current state.
    blit = nullptr;
    if (!texture || orientation < 0 || orientation > 5 || blendMode < 0 || blendMode > 5) return;
    const int format = (texture->GetAttr() & Texture::ATTR_RGB565) ? 0 : 1;
    const int kind = scaled ? 1 : 0;
    if (mask) {
        // The masked block follows the 288 unmasked entries; scaled, palette, orientation 5 gives
        // 288 + 12 + 6 + 5 = 311, the last slot.
        blit = blitters[288 + kind * 12 + format * 6 + orientation];
    } else {
        const int keyed = colorKeyOn ? 1 : 0;
        // Each stride is the product of the dimensions inside it: 6 modes, 36 per key state, 72
        // per format, 144 per kind. Scaled, palette, keyed, orientation 3, mode 2 gives 144 + 72 +
        // 36 + 18 + 2 = 272.
        blit = blitters[kind * 144 + format * 72 + keyed * 36 + orientation * 6 + blendMode];
    }
}

// Whole-texture default; a source rectangle reaching outside the texture,
// or a texture whose pixels the blitters cannot read, is refused.
bool Draw2D::ResolveSource(const Rect* src, Rect& s) const {
    if (!texture || !texture->GetPixels() || !target) return false;
    const int32_t tw = texture->GetWidth(), th = texture->GetHeight();
    s = src ? *src : Rect{0, 0, tw, th};
    if (s.left < 0 || s.top < 0 || s.right > tw || s.bottom > th) return false;
    // Together with the bounds above, this puts all four edges inside the texture and leaves at
    // least one pixel.
    if (s.right <= s.left || s.bottom <= s.top) return false;
    if (orientation < 0 || orientation > 5) return false;
    if (texture->GetAttr() & Texture::ATTR_RGB565) return texture->GetBytesPerPixel() >= 2;
    return texture->GetPalette() != nullptr;
}

// Points the blit state at source offset o and checks that the mask holds
// every byte the blitter will read (it is addressed with the texture width).
bool Draw2D::SetSourcePointers(size_t o) {
    const size_t texW = texture->GetWidth();
    if (texture->GetAttr() & Texture::ATTR_RGB565) {
        // The offset counts pixels here and index bytes in the other branch, where srcRow holds
        // the palette instead.
        srcRow = static_cast<const RGB565*>(texture->GetPixels()) + o;
        indexRow = nullptr;
    } else {
        srcRow = texture->GetPalette();
        indexRow = static_cast<const uint8_t*>(texture->GetPixels()) + o;
    }
    maskRow = nullptr;
    if (mask) {
        // Needs srcRight and srcBottom already stored. With a texture 64 wide, srcBottom 5 and
        // srcRight 10, the mask must hold 64 * 4 + 10 = 266 bytes.
        const size_t needed = texW * static_cast<size_t>(srcBottom - 1) + static_cast<size_t>(srcRight);
        const size_t held = static_cast<size_t>(mask->GetWidth()) * mask->GetHeight() * mask->GetBytesPerPixel();
        if (!mask->GetPixels() || held < needed) return false;
        maskRow = static_cast<const uint8_t*>(mask->GetPixels()) + o;
    }
    return true;
}

void Draw2D::DrawTexture(int x, int y, const Rect* src) {
    int64_t px = static_cast<int64_t>(x) + originX;
    int64_t py = static_cast<int64_t>(y) + originY;
    Rect s;
    if (!ResolveSource(src, s)) return;
    const int64_t sw = s.right - s.left, sh = s.bottom - s.top;
    const int64_t fw = SwapsAxes(orientation) ? sh : sw;
    const int64_t fh = SwapsAxes(orientation) ? sw : sh;
    if (px >= width || py >= height) return;

    // Unscaled cuts map one to one: px -3, fw 10 and width 5 give leftCut 3 and rightCut 2,
    // leaving 5 columns. A footprint wholly left of or above the target is cut to nothing and
    // returns below.
    const int64_t leftCut = px < 0 ? -px : 0;
    const int64_t rightCut = px + fw > width ? px + fw - width : 0;
    const int64_t topCut = py < 0 ? -py : 0;
    const int64_t bottomCut = py + fh > height ? py + fh - height : 0;
    TrimSource(s, orientation, leftCut, rightCut, topCut, bottomCut);
    if (px < 0) px = 0;
    if (py < 0) py = 0;
    if (s.right <= s.left || s.bottom <= s.top) return;

    srcLeft = s.left;
    srcTop = s.top;
    srcRight = s.right;
    srcBottom = s.bottom;
    dstRow = target + py * width + px;
    // Orientations 1 and 4 walk the source upward from its last row.
    const int32_t row = (orientation == ORIENT_FLIP_V || orientation == ORIENT_ROT180) ? srcBottom - 1 : srcTop;
    // The start column is srcLeft for every orientation, mirrored ones included.
    const size_t o = static_cast<size_t>(texture->GetWidth()) * static_cast<size_t>(row) + static_cast<size_t>(srcLeft);
    if (!SetSourcePointers(o)) return;
    SelectBlitter(false);
    if (blit) blit(*this);
}

void Draw2D::DrawTextureScaled(Rect* dst, const Rect* src) {
    Rect& d = *dst;
    // The caller's rectangle is changed in place, by the origin here and by clipping below, even
    // when nothing is drawn. Passing it again unreset adds the origin twice.
    d.left = AddWrap(d.left, originX);
    d.right = AddWrap(d.right, originX);
    d.top = AddWrap(d.top, originY);
    d.bottom = AddWrap(d.bottom, originY);
    if (!texture) return;
    if (d.right <= d.left || d.bottom <= d.top) return;
    Rect s;
    if (!ResolveSource(src, s)) return;
    const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
    const int64_t dw = static_cast<int64_t>(d.right) - d.left;
    const int64_t dh = static_cast<int64_t>(d.bottom) - d.top;
    // Steps come from the full rectangles, before clipping, so a partly visible image keeps its
    // scale. With swapped axes, moving along destination x advances through source rows, hence sh
    // over dw.
    if (SwapsAxes(orientation)) {
        stepX = ScaleStep(sh, dw);
        stepY = ScaleStep(sw, dh);
    } else {
        stepX = ScaleStep(sw, dw);
        stepY = ScaleStep(sh, dh);
    }

    if (d.right < 1) return;
    if (d.right > width) {
        // With 100 source columns on 0..200 and width 150, the step is one half, the 50 hidden
        // columns become 25, and an unrotated source ends at 75.
        TrimSource(s, orientation, 0, CutInSource(stepX, static_cast<int64_t>(d.right) - width), 0, 0);
        d.right = width;
    }
    if (d.left >= width) return;
    if (d.left < 0) {
        TrimSource(s, orientation, CutInSource(stepX, -static_cast<int64_t>(d.left)), 0, 0, 0);
        d.left = 0;
    }
    if (d.bottom < 1) return;
    if (d.bottom > height) {
        TrimSource(s, orientation, 0, 0, 0, CutInSource(stepY, static_cast<int64_t>(d.bottom) - height));
        d.bottom = height;
    }
    if (d.top >= height) return;
    if (d.top < 0) {
        TrimSource(s, orientation, 0, 0, CutInSource(stepY, -static_cast<int64_t>(d.top)), 0);
        d.top = 0;
    }
    // One test after all four trims is enough, because TrimSource keeps an emptied rectangle
    // empty.
    if (s.right <= s.left || s.bottom <= s.top) return;

    dstLeft = d.left;
    dstTop = d.top;
    dstRight = d.right;
    dstBottom = d.bottom;
    srcLeft = s.left;
    srcTop = s.top;
    srcRight = s.right;
    srcBottom = s.bottom;
    dstRow = target + static_cast<ptrdiff_t>(d.top) * width + d.left;
    // The scaled blitters read forward whatever the orientation.
    const size_t o = static_cast<size_t>(texture->GetWidth()) * static_cast<size_t>(srcTop) + static_cast<size_t>(srcLeft);
    if (!SetSourcePointers(o)) return;
    SelectBlitter(true);
    if (blit) blit(*this);
}
