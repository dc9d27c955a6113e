#include "Blitters.h"

#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZEB_BLIT_SHUFFLE 1
#endif

namespace {

#ifdef ZEB_BLIT_SHUFFLE
// An enlarging copy makes each block of 8 destination pixels from at most
// 8 neighbouring source pixels: one load, a byte shuffle and one store, on
// processors that have the shuffle (checked once, at run time).
__attribute__((target("ssse3"))) void ShuffleBlocks(RGB565* dst, const RGB565* row, const uint16_t* base,
                                                    const uint8_t (*masks)[16], int32_t blocks) {
    for (int32_t b = 0; b < blocks; ++b) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + base[b]));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks[b]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8 * b), _mm_shuffle_epi8(s, m));
    }
}

bool CanShuffle() {
    static const bool can = __builtin_cpu_supports("ssse3");
    return can;
}

// The same for blocks of 32 from at most 32, one word permute each, where
// the processor has 512-bit vectors.
__attribute__((target("avx512bw"))) void PermuteBlocks(RGB565* dst, const RGB565* row, const uint16_t* base,
                                                      const uint16_t (*index)[32], int32_t blocks) {
    for (int32_t b = 0; b < blocks; ++b) {
        const __m512i s = _mm512_loadu_si512(row + base[b]);
        const __m512i i = _mm512_loadu_si512(index[b]);
        _mm512_storeu_si512(dst + 32 * b, _mm512_maskz_permutexvar_epi16(~__mmask32(0), i, s));
    }
}

bool CanPermute() {
    static const bool can = __builtin_cpu_supports("avx512bw");
    return can;
}
#endif

enum Treatment { kPlain = 0, kKeyed = 1, kMasked = 2 };

template <int Op>
inline RGB565 Combine(RGB565 d, RGB565 s) {
    static_assert(Op >= 0 && Op <= 5, "blend mode");
    if constexpr (Op == 0) return s;
    if constexpr (Op == 1) return PixelAddSat(d, s);
    if constexpr (Op == 2) return PixelSubSat(d, s);
    if constexpr (Op == 3) return PixelMix25(d, s);
    if constexpr (Op == 4) return PixelMix50(d, s);
    if constexpr (Op == 5) return PixelMix75(d, s);
}

// Reads source colours of one row: RGB565 pixels, or palette entries
// selected by index bytes.
template <int Format>
struct Source;

template <>
struct Source<0> {
    const RGB565* row;
    RGB565 At(uint32_t u) const { return row[u]; }
    void Move(ptrdiff_t pixels) { row += pixels; }
};

template <>
struct Source<1> {
    const RGB565* palette;
    const uint8_t* row;
    RGB565 At(uint32_t u) const { return palette[row[u]]; }
    void Move(ptrdiff_t pixels) { row += pixels; }
};

template <int Format>
Source<Format> SourceAtBlitState(const Draw2D& d) {
    if constexpr (Format == 0) return Source<0>{static_cast<const RGB565*>(d.srcRow)};
    else return Source<1>{static_cast<const RGB565*>(d.srcRow), d.indexRow};
}

template <int Format>
Source<Format> SourceAtRow(const Draw2D& d, size_t offset) {
    const Texture& t = *d.texture;
    if constexpr (Format == 0) return Source<0>{static_cast<const RGB565*>(t.GetPixels()) + offset};
    else return Source<1>{static_cast<const RGB565*>(t.GetPalette()), static_cast<const uint8_t*>(t.GetPixels()) + offset};
}

template <int Treat, int Op>
inline void Put(RGB565* dst, RGB565 s, RGB565 key, const uint8_t* maskRow, uint32_t u) {
    if constexpr (Treat == kMasked) {
        *dst = PixelAlpha(*dst, s, maskRow[u] >> 3);
    } else if constexpr (Treat == kKeyed) {
        if (PixelIsNotKey(s, key)) *dst = Combine<Op>(*dst, s);
    } else {
        *dst = Combine<Op>(*dst, s);
    }
}

// Unscaled: visits every source pixel of the clipped rectangle once. Source
// rows are walked downward, except orientations 1 and 4 which start at the
// last row; each visited row r then lands on destination row r (0, 1, 2, 4)
// or destination column sh-1-r (3) or r (5).
template <int Format, int Treat, int Orient, int Op>
void BlitUnscaled(Draw2D& d) {
    const int32_t sw = d.srcRight - d.srcLeft;
    const int32_t sh = d.srcBottom - d.srcTop;
    const ptrdiff_t texW = d.texture->GetWidth();
    const ptrdiff_t rowStep = (Orient == 1 || Orient == 4) ? -texW : texW;
    const ptrdiff_t W = d.width;
    constexpr bool reversed = Orient == 2 || Orient == 4;
    constexpr bool columns = Orient == 3 || Orient == 5;

    const Source<Format> first = SourceAtBlitState<Format>(d);
    const RGB565 key = d.colorKey;

    for (int32_t r = 0; r < sh; ++r) {
        // Row pointers are derived per row, so none ever points outside the
        // rectangle, not even after the last row.
        Source<Format> src = first;
        src.Move(r * rowStep);
        const uint8_t* maskRow = Treat == kMasked ? d.maskRow + r * rowStep : nullptr;
        if constexpr (Format == 0 && Treat == kPlain && Op == 0 && (Orient == 0 || Orient == 1)) {
            std::memcpy(d.dstRow + r * W, src.row, static_cast<size_t>(sw) * sizeof(RGB565));
        } else {
            RGB565* dst;
            ptrdiff_t step;
            if constexpr (columns) {
                dst = d.dstRow + (Orient == 3 ? sh - 1 - r : r);
                step = W;
            } else {
                dst = d.dstRow + r * W + (reversed ? sw - 1 : 0);
                step = reversed ? -1 : 1;
            }
            for (int32_t u = 0; u < sw; ++u) Put<Treat, Op>(dst + u * step, src.At(static_cast<uint32_t>(u)), key, maskRow, static_cast<uint32_t>(u));
        }
    }
}

// Scaled: the source is read forward from (srcLeft, srcTop); the order in
// which destination pixels are visited realises the orientation. The outer
// walk goes over destination rows (0, 1, 2, 4) or columns (3, 5). The
// accumulators are unsigned so that sources up to 65535 pixels stay exact.
template <int Format, int Treat, int Orient, int Op>
void BlitScaled(Draw2D& d) {
    constexpr bool columns = Orient == 3 || Orient == 5;
    const int32_t dw = d.dstRight - d.dstLeft;
    const int32_t dh = d.dstBottom - d.dstTop;
    const int32_t outerN = columns ? dw : dh;
    const int32_t innerN = columns ? dh : dw;
    const uint32_t stepA = static_cast<uint32_t>(columns ? d.stepY.raw : d.stepX.raw);
    const uint32_t stepB = static_cast<uint32_t>(columns ? d.stepX.raw : d.stepY.raw);
    const size_t texW = d.texture->GetWidth();
    const size_t left = static_cast<size_t>(d.srcLeft);
    const ptrdiff_t W = d.width;
    const RGB565 key = d.colorKey;
    const uint8_t* maskPixels = Treat == kMasked ? static_cast<const uint8_t*>(d.mask->GetPixels()) : nullptr;

    ptrdiff_t innerStep;
    if constexpr (columns) innerStep = W;
    else innerStep = (Orient == 2 || Orient == 4) ? -1 : 1;

    // A plain copy reads the same source columns on every row: worked out
    // once, they make the row loop a gather (the picture shown each frame).
    constexpr bool kColumnTable = Format == 0 && Treat == kPlain && Op == 0 && Orient == 0;
    constexpr int32_t kTableMax = 2048;
    uint16_t sourceColumn[kColumnTable ? kTableMax : 1];
    const bool useTable = kColumnTable && innerN <= kTableMax;
    if (useTable) {
        uint32_t fa = 0;
        for (int32_t j = 0; j < innerN; ++j, fa += stepA) sourceColumn[j] = static_cast<uint16_t>(fa >> 16);
    }
    // The leading blocks of 32, then of 8, whose source pixels lie within
    // 32 (8) of each other and inside the row (the load reads them all).
    int32_t permuteBlocks = 0, shuffleBlocks = 0;
#ifdef ZEB_BLIT_SHUFFLE
    uint16_t permuteBase[kColumnTable ? kTableMax / 32 : 1];
    uint16_t permuteIndex[kColumnTable ? kTableMax / 32 : 1][32];
    if (useTable && CanPermute()) {
        const size_t rowRoom = texW - left;
        for (; 32 * permuteBlocks + 32 <= innerN; ++permuteBlocks) {
            const uint16_t* col = sourceColumn + 32 * permuteBlocks;
            if (col[31] - col[0] > 31 || col[0] + 32u > rowRoom) break;
            permuteBase[permuteBlocks] = col[0];
            for (int k = 0; k < 32; ++k) permuteIndex[permuteBlocks][k] = static_cast<uint16_t>(col[k] - col[0]);
        }
    }
    const int32_t shuffleStart = 32 * permuteBlocks;
    uint16_t blockBase[kColumnTable ? kTableMax / 8 : 1];
    uint8_t blockMask[kColumnTable ? kTableMax / 8 : 1][16];
    if (useTable && CanShuffle()) {
        const size_t rowRoom = texW - left;
        for (; shuffleStart + 8 * shuffleBlocks + 8 <= innerN; ++shuffleBlocks) {
            const uint16_t* col = sourceColumn + shuffleStart + 8 * shuffleBlocks;
            if (col[7] - col[0] > 7 || col[0] + 8u > rowRoom) break;
            blockBase[shuffleBlocks] = col[0];
            for (int k = 0; k < 8; ++k) {
                blockMask[shuffleBlocks][2 * k] = static_cast<uint8_t>(2 * (col[k] - col[0]));
                blockMask[shuffleBlocks][2 * k + 1] = static_cast<uint8_t>(2 * (col[k] - col[0]) + 1);
            }
        }
    }
#endif

    uint32_t fb = static_cast<uint32_t>(d.srcTop) << 16;
    const RGB565* lastSrc = nullptr;
    RGB565* lastDst = nullptr;
    for (int32_t i = 0; i < outerN; ++i) {
        const size_t offset = (fb >> 16) * texW + left;
        fb += stepB;
        Source<Format> src = SourceAtRow<Format>(d, offset);
        const uint8_t* maskRow = maskPixels ? maskPixels + offset : nullptr;

        RGB565* dst;
        switch (Orient) {
        case 0: dst = d.dstRow + i * W; break;
        case 1: dst = d.dstRow + (dh - 1 - i) * W; break;
        case 2: dst = d.dstRow + i * W + (dw - 1); break;
        case 3: dst = d.dstRow + (dw - 1 - i); break;
        case 4: dst = d.dstRow + (dh - 1 - i) * W + (dw - 1); break;
        default: dst = d.dstRow + i; break;
        }

        if constexpr (Format == 0 && Treat == kPlain && Op == 0 && Orient == 0) {
            // Enlarged pictures repeat source rows; a repeated row copies
            // the destination row it produced before.
            if (src.row == lastSrc) {
                std::memcpy(dst, lastDst, static_cast<size_t>(dw) * sizeof(RGB565));
                continue;
            }
            lastSrc = src.row;
            lastDst = dst;
            if (useTable) {
                const RGB565* row = src.row;
                int32_t j = 0;
#ifdef ZEB_BLIT_SHUFFLE
                if (permuteBlocks) {
                    PermuteBlocks(dst, row, permuteBase, permuteIndex, permuteBlocks);
                    j = shuffleStart;
                }
                if (shuffleBlocks) {
                    ShuffleBlocks(dst + j, row, blockBase, blockMask, shuffleBlocks);
                    j += 8 * shuffleBlocks;
                }
#endif
                for (; j + 4 <= innerN; j += 4) {
                    dst[j] = row[sourceColumn[j]];
                    dst[j + 1] = row[sourceColumn[j + 1]];
                    dst[j + 2] = row[sourceColumn[j + 2]];
                    dst[j + 3] = row[sourceColumn[j + 3]];
                }
                for (; j < innerN; ++j) dst[j] = row[sourceColumn[j]];
                continue;
            }
        }

        uint32_t fa = 0;
        for (int32_t j = 0; j < innerN; ++j) {
            const uint32_t u = fa >> 16;
            Put<Treat, Op>(dst + j * innerStep, src.At(u), key, maskRow, u);
            fa += stepA;
        }
    }
}

template <int Kind, int Format, int Treat, int Orient, int Op>
void Blit(Draw2D& d) {
    if constexpr (Kind == 0) BlitUnscaled<Format, Treat, Orient, Op>(d);
    else BlitScaled<Format, Treat, Orient, Op>(d);
}

template <size_t I>
constexpr Blitter Entry() {
    if constexpr (I < 288) {
        return &Blit<I / 144, (I / 72) % 2, (I / 36) % 2, (I / 6) % 6, I % 6>;
    } else {
        constexpr size_t j = I - 288;
        return &Blit<j / 12, (j / 6) % 2, kMasked, j % 6, 0>;
    }
}

template <size_t... I>
void Store(Blitter (&table)[Draw2D::kBlitterCount], std::index_sequence<I...>) {
    ((table[I] = Entry<I>()), ...);
}

}  // namespace

#define ZEB_BLIT_DEFINE_STEM(stem, kind, format, keyed, orient)            \
    const Blitter stem##Copy = &Blit<kind, format, keyed, orient, 0>;      \
    const Blitter stem##Add = &Blit<kind, format, keyed, orient, 1>;       \
    const Blitter stem##Sub = &Blit<kind, format, keyed, orient, 2>;       \
    const Blitter stem##Mix25 = &Blit<kind, format, keyed, orient, 3>;     \
    const Blitter stem##Mix50 = &Blit<kind, format, keyed, orient, 4>;     \
    const Blitter stem##Mix75 = &Blit<kind, format, keyed, orient, 5>;
#define ZEB_BLIT_DEFINE_MASKED(name, kind, format, orient) \
    const Blitter name = &Blit<kind, format, kMasked, orient, 0>;
ZEB_BLIT_UNMASKED_STEMS(ZEB_BLIT_DEFINE_STEM)
ZEB_BLIT_MASKED(ZEB_BLIT_DEFINE_MASKED)
#undef ZEB_BLIT_DEFINE_STEM
#undef ZEB_BLIT_DEFINE_MASKED

void FillBlitterTable(Blitter (&table)[Draw2D::kBlitterCount]) {
    Store(table, std::make_index_sequence<Draw2D::kBlitterCount>{});
}
