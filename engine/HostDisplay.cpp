#include "HostDisplay.h"

#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZEB_PRESENT_AVX2 1
#endif

#include "host_font.h"
#include "host_ui.h"
#include "os_sys.h"

namespace {
HostDisplay* Get(HostDisplayHandle* handle) { return handle ? handle->display : nullptr; }

// Rows of the 32-bit conversion buffer are padded to a multiple of 4 pixels.
size_t Padded(int32_t width) { return size_t((width + 3) & ~3); }

#ifdef ZEB_PRESENT_AVX2
// The conversion below, 16 pixels at a time, on processors that have it
// (checked once, at run time). The quarters are put in the order the
// in-lane interleave wants first. Returns the pixels done.
__attribute__((target("avx2"))) int32_t ConvertRowAvx2(const uint16_t* src, uint32_t* dst, int32_t width) {
    const __m256i greenMask = _mm256_set1_epi16(int16_t(0xFC00)), lowMask = _mm256_set1_epi16(0x00F8);
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
        const __m256i p = _mm256_permute4x64_epi64(in, 0xD8);  // quarters 0 2 1 3
        const __m256i low = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(p, 5), greenMask),
                                            _mm256_and_si256(_mm256_slli_epi16(p, 3), lowMask));
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(p, 8), lowMask);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_unpacklo_epi16(low, high));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x + 8), _mm256_unpackhi_epi16(low, high));
    }
    return x;
}

bool CanConvertAvx2() {
    static const bool can = __builtin_cpu_supports("avx2");
    return can;
}

// The same 32 pixels at a time; the eighths go where the interleave,
// which works within each quarter, wants them.
__attribute__((target("avx512bw"))) int32_t ConvertRowAvx512(const uint16_t* src, uint32_t* dst, int32_t width) {
    const __m512i greenMask = _mm512_set1_epi16(int16_t(0xFC00)), lowMask = _mm512_set1_epi16(0x00F8);
    const __m512i order = _mm512_setr_epi64(0, 4, 1, 5, 2, 6, 3, 7);
    int32_t x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m512i p = _mm512_maskz_permutexvar_epi64(0xFF, order, _mm512_loadu_si512(src + x));
        const __m512i low = _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(p, 5), greenMask),
                                            _mm512_and_si512(_mm512_slli_epi16(p, 3), lowMask));
        const __m512i high = _mm512_and_si512(_mm512_srli_epi16(p, 8), lowMask);
        _mm512_storeu_si512(dst + x, _mm512_unpacklo_epi16(low, high));
        _mm512_storeu_si512(dst + x + 16, _mm512_unpackhi_epi16(low, high));
    }
    return x;
}

bool CanConvertAvx512() {
    static const bool can = __builtin_cpu_supports("avx512bw");
    return can;
}
#endif
}  // namespace

HostDisplayHandle* HostDisplay::Create(HostWindow* window, HostDC* windowDC, const HostFont* font, int32_t width,
                                       int32_t height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* handle = static_cast<HostDisplayHandle*>(os_malloc(sizeof(HostDisplayHandle)));
    HostDisplay* display = new (std::nothrow) HostDisplay();
    if (!handle || !display) {
        os_free(handle);
        delete display;
        return nullptr;
    }
    display->window = window;
    display->windowDC = windowDC;
    display->font = font;
    display->width = width;
    display->height = height;
    size_t pixels = size_t(width) * size_t(height);
    display->pixels32 = static_cast<uint32_t*>(os_calloc(Padded(width) * size_t(height), sizeof(uint32_t)));
    display->textLayer = static_cast<uint32_t*>(os_calloc(pixels, sizeof(uint32_t)));
    display->target = static_cast<uint16_t*>(os_calloc(pixels, sizeof(uint16_t)));
    if (!display->pixels32 || !display->textLayer || !display->target) {
        delete display;
        os_free(handle);
        return nullptr;
    }
    handle->display = display;
    return handle;
}

HostDisplay::~HostDisplay() {
    os_free(target);
    os_free(pixels32);
    os_free(textLayer);
}

void HostDisplay::Destroy(HostDisplayHandle* handle) {
    if (!handle) return;
    delete handle->display;
    handle->display = nullptr;
    os_free(handle);
}

// The whole layer, last row and column included, so nothing printed there
// can stay lit from one present to the next.
void HostDisplay::ClearTextLayer() {
    os_memset(textLayer, 0, size_t(width) * size_t(height) * sizeof(uint32_t));
    textLit = false;
}

void HostDisplay::Start(HostDisplayHandle* handle) {
    HostDisplay* d = Get(handle);
    if (!d || d->ready) return;
    d->ClearTextLayer();
    d->ready = 1;
}

void HostDisplay::Stop(HostDisplayHandle*) {}

void HostDisplay::Present(HostDisplayHandle* handle) {
    HostDisplay* d = Get(handle);
    if (!d || !d->ready) return;
    // The host surface is always 32 bits deep: 8-bit channels with zero low
    // bits, no replication. Straight into the window's surface when it is
    // our size, else rows flipped into the bottom-up buffer for the copy.
    // Sizes in locals: the stores could alias the members, which would stop
    // the compiler from vectorising the loop.
    const int32_t width = d->width, height = d->height;
    const size_t stride = size_t(width);
    uint32_t* surface = HostUi::Surface(d->windowDC, width, height);
#ifdef ZEB_PRESENT_AVX2
    const bool avx2 = CanConvertAvx2(), avx512 = CanConvertAvx512();
#endif
    for (int32_t i = 0; i < height; ++i) {
        const uint16_t* src = d->target + size_t(surface ? i : height - 1 - i) * stride;
        uint32_t* dst = (surface ? surface : d->pixels32) + size_t(i) * stride;
        int32_t x = 0;
#ifdef ZEB_PRESENT_AVX2
        if (avx512) x = ConvertRowAvx512(src, dst, width);
        if (avx2) x += ConvertRowAvx2(src + x, dst + x, width - x);
#endif
#ifdef __SSE2__
        // Each half of the word worked out in 16 bits, then the halves
        // interleaved: half the instructions of widening first.
        const __m128i greenMask = _mm_set1_epi16(int16_t(0xFC00)), lowMask = _mm_set1_epi16(0x00F8);
        for (; x + 8 <= width; x += 8) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
            const __m128i low = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(p, 5), greenMask),
                                             _mm_and_si128(_mm_slli_epi16(p, 3), lowMask));
            const __m128i high = _mm_and_si128(_mm_srli_epi16(p, 8), lowMask);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_unpacklo_epi16(low, high));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 4), _mm_unpackhi_epi16(low, high));
        }
#endif
        for (; x < width; ++x) {
            const uint32_t p = src[x];
            // red 15-11 to 23-19, green 10-5 to 15-10, blue 4-0 to 7-3
            dst[x] = (p & 0xF800) << 8 | (p & 0x07E0) << 5 | (p & 0x001F) << 3;
        }
    }
    d->ready = 0;
    if (surface) HostUi::SurfaceDrawn(d->windowDC);
    else HostUi::StretchDIBits(d->windowDC, d->pixels32, width, height, true);
    // An unlit layer would OR nothing in: most presents print no text.
    if (d->textLit) {
        HostUi::BitBltOr(d->windowDC, d->textLayer, width, height);
        d->ClearTextLayer();
    }
    d->ready = 1;
}

uint16_t* HostDisplay::GetTarget(HostDisplayHandle* handle) {
    HostDisplay* d = Get(handle);
    return d ? d->target : nullptr;
}

void HostDisplay::PrintText(HostDisplayHandle* handle, const char* text, int x, int y) {
    HostDisplay* d = Get(handle);
    if (!d || !text) return;
    const HostFont* font = d->font ? d->font : HostFont::Default();
    uint32_t c = d->textColor;
    uint32_t rgb = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    font->Draw(d->textLayer, d->width, d->height, text, x, y, rgb);
    d->textLit = true;
}

void HostDisplay::SetTextRgb(HostDisplayHandle* handle, int r, int g, int b) {
    HostDisplay* d = Get(handle);
    if (!d) return;
    d->textColor = uint32_t(r & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF) << 16;
}
