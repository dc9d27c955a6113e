// Video unit. Tile rows are decoded lazily into caches (each twice, the
// second copy mirrored) and again only when their RAM bytes change, so a
// line costs a map read, a compare and eight ready-made indices per tile.
#include "ws_video.h"

#include "ws.h"

#include <cstring>

#include "ws_ports.h"
#include "ws_state.h"

#if defined(__x86_64__) || defined(__i386__)
#define WS_VIDEO_SSSE3 1
#include <immintrin.h>
#else
#define WS_VIDEO_SSSE3 0
#endif

uint16_t ws_color_scheme[16];

namespace {

// Decoded tile rows, one cache per tile format, each row kept with the RAM
// bytes it was decoded from. A row is decoded again when its bytes differ
// from those, so stores to tile RAM need no notice (they go straight to
// RAM) and no change of mode, reset or loaded state can leave a row stale.
// All zero at the start: zero bytes decode to zero indices in every format.
// Rows are numbered tile * 8 + row, tile RAM's own order, so one number
// finds a row's bytes in RAM, their copy here and its pixels.
template <typename Raw>
struct RowCache {
  Raw raw[WS_TILE_COUNT * 8];
  uint8_t pixels[WS_TILE_COUNT * 8][2][8];  // [row][0 normal, 1 mirrored][x]
};
RowCache<uint16_t> s_2bpp;    // 16 bytes a tile from 0x2000: mono, colour 2-bit (512-1023 from 0x4000)
RowCache<uint32_t> s_planar;  // 32 bytes a tile from 0x4000, four bit planes
RowCache<uint32_t> s_packed;  // the same bytes, two pixels a byte

// Mono colours laid out like the colour palette (palette * 16 + index) so
// both modes draw through one table; rebuilt when a shade, palette or
// scheme changes.
uint16_t s_mono_colors[256];
bool s_mono_colors_stale = true;

const uint16_t kSchemes[3][16] = {
    {0x7BDE, 0x739C, 0x6B5A, 0x6318, 0x5AD6, 0x5294, 0x4A52, 0x4210,
     0x39CE, 0x318C, 0x294A, 0x2108, 0x18C6, 0x1084, 0x0842, 0x0000},
    {0x7A40, 0x7220, 0x69E0, 0x61C0, 0x59A0, 0x5180, 0x4940, 0x4120,
     0x3900, 0x30E0, 0x28C0, 0x2080, 0x1860, 0x1040, 0x0820, 0x0000},
    {0x1B66, 0x1725, 0x16E5, 0x12A4, 0x1264, 0x1244, 0x0E03, 0x0DC3,
     0x0982, 0x0942, 0x0922, 0x04E1, 0x04A1, 0x0060, 0x0020, 0x0000},
};

// Palette RAM word 0x0RGB to RGB555, each 4-bit value doubled.
uint16_t color_from_word(uint16_t w) {
  return static_cast<uint16_t>((((w >> 8) & 0xF) << 11) | (((w >> 4) & 0xF) << 6) | ((w & 0xF) << 1));
}

// One row's 8 indices (leftmost first) from its bytes, in each format.
void decode_2bpp(uint32_t raw, uint8_t* px) {
  for (int x = 0; x < 8; ++x) {
    const int bit = 7 - x;
    px[x] = static_cast<uint8_t>(((raw >> bit) & 1) | (((raw >> (8 + bit)) & 1) << 1));
  }
}

void decode_planar(uint32_t raw, uint8_t* px) {
  for (int x = 0; x < 8; ++x) {
    const int bit = 7 - x;
    px[x] = static_cast<uint8_t>(((raw >> bit) & 1) | (((raw >> (8 + bit)) & 1) << 1) |
                                 (((raw >> (16 + bit)) & 1) << 2) | (((raw >> (24 + bit)) & 1) << 3));
  }
}

void decode_packed(uint32_t raw, uint8_t* px) {
  for (int b = 0; b < 4; ++b) {
    const uint8_t v = static_cast<uint8_t>(raw >> (8 * b));
    px[b * 2] = v >> 4;
    px[b * 2 + 1] = v & 0x0F;
  }
}

// Kept out of line: rows change far less often than they are drawn.
template <typename Raw>
[[gnu::noinline]] void decode_row(RowCache<Raw>& cache, uint32_t at, Raw raw, void (*decode)(uint32_t, uint8_t*)) {
  uint8_t px[8];
  decode(raw, px);
  uint8_t* normal = cache.pixels[at][0];
  uint8_t* mirrored = cache.pixels[at][1];
  for (int x = 0; x < 8; ++x) {
    normal[x] = px[x];
    mirrored[7 - x] = px[x];
  }
  cache.raw[at] = raw;
}

// Row `at` (tile * 8 + row) of the tiles whose bytes start at `base`.
template <typename Raw>
[[gnu::always_inline]] inline const uint8_t* cache_row(RowCache<Raw>& cache, uint32_t base, uint32_t at, uint32_t hflip,
                                                       void (*decode)(uint32_t, uint8_t*)) {
  Raw raw;
  std::memcpy(&raw, ws_internal_ram + base + at * sizeof(Raw), sizeof raw);  // little-endian host: byte 0 lowest
  if (__builtin_expect(raw != cache.raw[at], 0)) decode_row(cache, at, raw, decode);
  return cache.pixels[at][hflip];
}

// A row (tile * 8 + row, the bank already in the tile) of display mode MODE
// (0 mono, 2 colour 2-bit, 6 planar, 7 packed): inlined into the layer
// loop, which is made once per mode, since it runs for every tile of every
// line.
template <int MODE>
[[gnu::always_inline]] inline const uint8_t* mode_row(uint32_t at, uint32_t hflip) {
  if (MODE <= 2) return cache_row(s_2bpp, 0x2000, at, hflip, decode_2bpp);
  if (MODE == 6) return cache_row(s_planar, 0x4000, at, hflip, decode_planar);
  return cache_row(s_packed, 0x4000, at, hflip, decode_packed);
}

// A map entry's row: `rows` holds the line's row in the tile and its
// mirror, so bit 15 (vertical flip) picks one without a branch.
template <int MODE>
[[gnu::always_inline]] inline const uint8_t* entry_row(uint32_t entry, const uint32_t* rows) {
  uint32_t tile = entry & 0x1FF;
  // The bank bit (13) reaches tiles 512-1023 in the colour modes only.
  if (MODE != 0) tile |= (entry >> 4) & 0x200;
  return mode_row<MODE>(tile * 8 + rows[(entry >> 15) & 1], (entry >> 14) & 1);
}

const uint8_t* cached_row(uint32_t tile, uint32_t row, int vflip, int hflip, int bank) {
  row &= 7;
  const uint32_t rows[2] = {row, 7 - row};
  // Put together as the map entry that names the same row.
  const uint32_t entry = (tile & 0x1FF) | uint32_t(bank & 1) << 13 | uint32_t(hflip & 1) << 14 | uint32_t(vflip & 1) << 15;
  switch (ws_video_mode) {
    case 0: return entry_row<0>(entry, rows);
    case 2: return entry_row<2>(entry, rows);
    case 6: return entry_row<6>(entry, rows);
    default: return entry_row<7>(entry, rows);
  }
}

const uint16_t* active_colors() {
  if (ws_video_mode) return ws_color_palette;
  if (s_mono_colors_stale) {
    for (int p = 0; p < 16; ++p) {
      for (int i = 0; i < 4; ++i) {
        s_mono_colors[p * 16 + i] = ws_color_scheme[ws_shade_lut[ws_mono_palette[p][i] & 7] & 15];
      }
    }
    s_mono_colors_stale = false;
  }
  return s_mono_colors;
}

// With 2-bit tiles (mono display and colour 2-bit) index 0 is drawn in
// palettes without bit 2 (0-3 and 8-11), on every layer; with 4-bit tiles
// it is always transparent. (The layer loop has its own copy per mode.)
inline bool zero_is_opaque(int palette) { return ws_video_mode <= 2 && (palette & 4) == 0; }

// Ports 0x04 and 0x07 keep fewer bits on the mono display.
inline uint8_t map_bases() { return ws_ports[WS_PORT_MAP_BASE] & (ws_video_mode ? 0xFF : 0x77); }
inline uint32_t sprite_table() { return uint32_t(ws_ports[WS_PORT_SPRITE_BASE] & (ws_video_mode ? 0x3F : 0x1F)) * 512; }

// One whole tile row at `out`, 8 pixels, in the ways a processor offers.
// `under` is the colour clear pixels take, or -1 to leave what is there.
struct ScalarTiles {
  const uint16_t* colors;
  int32_t under;
  void row(uint16_t* out, const uint8_t* px, uint32_t palette, bool opaque0) {
    const uint16_t* c = colors + palette * 16;
    if (opaque0) {
      for (int p = 0; p < 8; ++p) out[p] = c[px[p]];
      return;
    }
    if (under >= 0) {
      for (int p = 0; p < 8; ++p) out[p] = px[p] ? c[px[p]] : uint16_t(under);
      return;
    }
    uint64_t all;
    std::memcpy(&all, px, sizeof all);
    if (all == 0) return;  // an empty row: common, and nothing to do
    // Selects instead of branches: tile patterns defeat prediction.
    for (int p = 0; p < 8; ++p) out[p] = px[p] ? c[px[p]] : out[p];
  }
};

#if WS_VIDEO_SSSE3
// A palette's 16 colours split into their low and high bytes make two
// 16-entry byte tables, so one byte shuffle looks up 8 indices at once.
// Split as a layer first uses a palette: most lines use only a few.
struct Ssse3Tiles {
  Ssse3Tiles(const uint16_t* c, int32_t u) : colors(c), under(u) {}  // tables left unset: filled as used
  const uint16_t* colors;
  int32_t under;
  uint32_t split = 0;
  __m128i table[16][2];  // [palette][0 low bytes, 1 high bytes]

  __attribute__((target("ssse3"))) void row(uint16_t* out, const uint8_t* px, uint32_t palette, bool opaque0) {
    if (!(split >> palette & 1)) {
      const __m128i bytes = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
      const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colors + palette * 16)), bytes);
      const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colors + palette * 16 + 8)), bytes);
      table[palette][0] = _mm_unpacklo_epi64(a, b);
      table[palette][1] = _mm_unpackhi_epi64(a, b);
      split |= 1u << palette;
    }
    const __m128i index = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(px));
    const __m128i color = _mm_unpacklo_epi8(_mm_shuffle_epi8(table[palette][0], index), _mm_shuffle_epi8(table[palette][1], index));
    __m128i* to = reinterpret_cast<__m128i*>(out);
    if (opaque0) {
      _mm_storeu_si128(to, color);
      return;
    }
    const __m128i clear = _mm_cmpeq_epi8(index, _mm_setzero_si128());
    if (under < 0 && (_mm_movemask_epi8(clear) & 0xFF) == 0xFF) return;
    const __m128i keep = _mm_unpacklo_epi8(clear, clear);
    const __m128i below = under < 0 ? _mm_loadu_si128(to) : _mm_set1_epi16(int16_t(under));
    _mm_storeu_si128(to, _mm_or_si128(_mm_and_si128(keep, below), _mm_andnot_si128(keep, color)));
  }
};
#endif

// Draws the pixels of a scrolled layer whose screen x lies in [x0, x1];
// whole tiles through TILES, the cut ones at the edges here.
template <int MODE, typename Tiles>
[[gnu::always_inline]] inline void layer_loop(Tiles& tiles, uint16_t* line, int scroll_x, int scroll_y,
                                              uint32_t map_base, int x0, int x1) {
  const int y = (scroll_y + ws_current_line) & 0xFF;
  const uint8_t* map_row = ws_internal_ram + map_base + static_cast<uint32_t>(y >> 3) * 64;
  const uint32_t rows[2] = {static_cast<uint32_t>(y & 7), static_cast<uint32_t>(7 - (y & 7))};
  const int column = scroll_x >> 3;
  const int fine = scroll_x & 7;
  // Tile k covers screen x from k * 8 - fine to k * 8 - fine + 7.
  auto tile = [&](int k, uint32_t& palette) {
    uint16_t entry;
    std::memcpy(&entry, map_row + static_cast<uint32_t>((column + k) & 31) * 2, sizeof entry);
    palette = (entry >> 9) & 15;
    return entry_row<MODE>(entry, rows);
  };
  // With 2-bit tiles index 0 is drawn in palettes without bit 2 (0-3 and
  // 8-11); with 4-bit tiles it is always transparent.
  auto opaque0 = [](uint32_t palette) { return MODE <= 2 && (palette & 4) == 0; };
  auto cut = [&](int k) {
    uint32_t palette;
    const uint8_t* px = tile(k, palette);
    const uint16_t* c = tiles.colors + palette * 16;
    const int xs = k * 8 - fine;
    const int p0 = x0 > xs ? x0 - xs : 0;
    const int p1 = x1 < xs + 7 ? x1 - xs : 7;
    for (int p = p0; p <= p1; ++p) {
      if (opaque0(palette) || px[p]) line[xs + p] = c[px[p]];
      else if (tiles.under >= 0) line[xs + p] = uint16_t(tiles.under);
    }
  };
  int k = (x0 + fine) >> 3;
  const int last = (x1 + fine) >> 3;
  const int last_whole = ((x1 + fine + 1) >> 3) - 1;  // the last tile that ends at or before x1
  if (k * 8 - fine < x0) cut(k++);
  for (; k <= last_whole; ++k) {
    uint32_t palette;
    const uint8_t* px = tile(k, palette);
    tiles.row(line + k * 8 - fine, px, palette, opaque0(palette));
  }
  for (; k <= last; ++k) cut(k);
}

template <int MODE>
void draw_layer_mode(uint16_t* line, const uint16_t* colors, int scroll_x, int scroll_y,
                     uint32_t map_base, int x0, int x1, int32_t under) {
  ScalarTiles tiles{colors, under};
  layer_loop<MODE>(tiles, line, scroll_x, scroll_y, map_base, x0, x1);
}

#if WS_VIDEO_SSSE3
template <int MODE>
__attribute__((target("ssse3"))) void draw_layer_mode_ssse3(uint16_t* line, const uint16_t* colors, int scroll_x,
                                                             int scroll_y, uint32_t map_base, int x0, int x1,
                                                             int32_t under) {
  Ssse3Tiles tiles(colors, under);
  layer_loop<MODE>(tiles, line, scroll_x, scroll_y, map_base, x0, x1);
}
#endif

// `under`: the colour the layer's clear pixels take, or -1 (the default)
// to leave what is drawn there.
void draw_layer(uint16_t* line, const uint16_t* colors, int scroll_x, int scroll_y,
                uint32_t map_base, int x0, int x1, int32_t under = -1) {
  if (x0 < 0) x0 = 0;
  if (x1 > WS_SCREEN_WIDTH - 1) x1 = WS_SCREEN_WIDTH - 1;
  if (x0 > x1) return;
#if WS_VIDEO_SSSE3
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) {
    switch (ws_video_mode) {
      case 0: return draw_layer_mode_ssse3<0>(line, colors, scroll_x, scroll_y, map_base, x0, x1, under);
      case 2: return draw_layer_mode_ssse3<2>(line, colors, scroll_x, scroll_y, map_base, x0, x1, under);
      case 6: return draw_layer_mode_ssse3<6>(line, colors, scroll_x, scroll_y, map_base, x0, x1, under);
      default: return draw_layer_mode_ssse3<7>(line, colors, scroll_x, scroll_y, map_base, x0, x1, under);
    }
  }
#endif
  switch (ws_video_mode) {
    case 0: return draw_layer_mode<0>(line, colors, scroll_x, scroll_y, map_base, x0, x1, under);
    case 2: return draw_layer_mode<2>(line, colors, scroll_x, scroll_y, map_base, x0, x1, under);
    case 6: return draw_layer_mode<6>(line, colors, scroll_x, scroll_y, map_base, x0, x1, under);
    default: return draw_layer_mode<7>(line, colors, scroll_x, scroll_y, map_base, x0, x1, under);
  }
}

void draw_screen2(uint16_t* line, const uint16_t* colors, uint8_t ctrl) {
  int scroll_x = ws_ports[WS_PORT_SCR2_X], scroll_y = ws_ports[WS_PORT_SCR2_Y];
  uint32_t map_base = static_cast<uint32_t>(map_bases() >> 4) * 0x800;
  int left = ws_ports[WS_PORT_SCR2_WIN_X0], right = ws_ports[WS_PORT_SCR2_WIN_X1];
  int top = ws_ports[WS_PORT_SCR2_WIN_Y0], bottom = ws_ports[WS_PORT_SCR2_WIN_Y1];
  int l = ws_current_line;
  // Bit 5 turns the window on, bit 4 picks its outside. It is a rectangle
  // with inclusive edges: lines above 0x09 or below 0x0B lie outside.
  bool line_inside = l >= top && l <= bottom;
  if (!(ctrl & 0x20)) {
    draw_layer(line, colors, scroll_x, scroll_y, map_base, 0, WS_SCREEN_WIDTH - 1);
  } else if (!(ctrl & 0x10)) {
    if (line_inside) draw_layer(line, colors, scroll_x, scroll_y, map_base, left, right);
  } else if (!line_inside || left > right) {
    draw_layer(line, colors, scroll_x, scroll_y, map_base, 0, WS_SCREEN_WIDTH - 1);
  } else {
    draw_layer(line, colors, scroll_x, scroll_y, map_base, 0, left - 1);
    draw_layer(line, colors, scroll_x, scroll_y, map_base, right + 1, WS_SCREEN_WIDTH - 1);
  }
}

constexpr int kSpritesPerLine = 32;
constexpr int kSpriteEntries = 128;

// The first 32 entries of the latched table that touch this line, in table
// order, stored last-found first: drawn in that order, earlier entries end
// up on top.
int collect_sprites(uint32_t* out) {
  const WsVideoState& v = ws_machine.video;
  const int line = ws_current_line;
  const int end = v.sprite_first + v.sprite_count < kSpriteEntries ? v.sprite_first + v.sprite_count : kSpriteEntries;
  uint32_t kept[kSpritesPerLine];
  int count = 0;
  for (int i = v.sprite_first; i < end && count < kSpritesPerLine; ++i) {
    const uint8_t* e = v.sprites + i * 4;
    int y = e[2];
    if (line < y || line > y + 7) continue;
    kept[count++] = uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(y) << 16 | uint32_t(e[3]) << 24;
  }
  for (int k = 0; k < count; ++k) out[k] = kept[count - 1 - k];
  return count;
}

void sprite_pass(uint16_t* line, const uint32_t* entries, int count, uint32_t priority) {
  const bool window_on = ws_ports[WS_PORT_DISPLAY_CTRL] & 0x08;
  for (int k = 0; k < count; ++k) {
    uint32_t e = entries[k];
    if ((e & 0x2000) != priority) continue;
    // Bit 12 clear: inside the window only; set: outside only.
    const int window = !window_on ? WS_SPRITE_EVERYWHERE : (e & 0x1000) ? WS_SPRITE_OUTSIDE : WS_SPRITE_INSIDE;
    ws_video_draw_sprite(line, ws_current_line, static_cast<int>(e >> 24),
                         static_cast<int>((e >> 16) & 0xFF), e & 0x1FF,
                         8 + static_cast<int>((e >> 9) & 7), (e >> 14) & 1, (e >> 15) & 1, window,
                         ws_ports[WS_PORT_SPR_WIN_X0], ws_ports[WS_PORT_SPR_WIN_Y0],
                         ws_ports[WS_PORT_SPR_WIN_X1], ws_ports[WS_PORT_SPR_WIN_Y1]);
  }
}

}  // namespace

void ws_video_init() { s_mono_colors_stale = true; }

void ws_video_record_changed() { s_mono_colors_stale = true; }

void ws_video_clamp_record() {
  uint8_t& mode = ws_machine.video.mode;
  if (!ws_color_mode || !(mode == 2 || mode == 6 || mode == 7)) mode = 0;
  ws_machine.video.sprite_first &= 0x7F;
}

// After the ports and RAM: the shades and palettes drawn are the ones
// they hold, nothing left from before the reset.
void ws_video_reset() {
  WsVideoState& v = ws_machine.video;
  std::memset(v.sprites, 0, sizeof v.sprites);
  v.sprite_first = v.sprite_count = 0;
  ws_current_line = 0;
  for (uint8_t p = WS_PORT_SHADE_LUT; p <= WS_PORT_PALETTE_MONO + 0x1F; ++p) ws_video_port_write(p, ws_ports[p]);
  for (uint32_t i = 0; i < 256; ++i)
    ws_color_palette[i] = color_from_word(uint16_t(ws_internal_ram[0xFE00 + 2 * i] | ws_internal_ram[0xFE01 + 2 * i] << 8));
  ws_video_set_mode(2);
}

// A mono console, or port 0x60 bits 7-5 of 0xx, shows the mono display;
// 100 and 101 are colour 2-bit.
void ws_video_set_mode(uint8_t value) {
  const uint8_t m = value >> 5;
  const uint8_t mode = (!ws_color_mode || !(m & 4)) ? 0 : m >= 6 ? m : 2;
  ws_video_mode = mode;
}

void ws_video_latch_sprites() {
  WsVideoState& v = ws_machine.video;
  std::memcpy(v.sprites, ws_internal_ram + sprite_table(), sizeof v.sprites);
  v.sprite_first = ws_ports[WS_PORT_SPRITE_FIRST] & 0x7F;
  v.sprite_count = ws_ports[WS_PORT_SPRITE_COUNT];
}

void ws_video_port_write(uint8_t port, uint8_t value) {
  if (port >= WS_PORT_SHADE_LUT && port <= WS_PORT_SHADE_LUT + 3) {
    int k = port - WS_PORT_SHADE_LUT;
    ws_shade_lut[2 * k] = value & 0x0F;
    ws_shade_lut[2 * k + 1] = value >> 4;
    s_mono_colors_stale = true;
  } else if (port >= WS_PORT_PALETTE_MONO && port <= WS_PORT_PALETTE_MONO + 0x1F) {
    int q = port - WS_PORT_PALETTE_MONO;
    int first = (q & 1) ? 2 : 0;
    ws_mono_palette[q >> 1][first] = value & 7;
    ws_mono_palette[q >> 1][first + 1] = (value >> 4) & 7;
    s_mono_colors_stale = true;
  } else if (port == WS_PORT_SYSTEM_CTRL2) {
    ws_video_set_mode(value);
  }
}

// Palette RAM only: tile RAM is compared when drawn.
void ws_video_ram_write(uint32_t offset, uint8_t value) {
  offset &= 0xFFFF;
  if (!ws_color_mode || offset < 0xFE00) return;
  // The byte is not stored yet: take the new one and its stored partner.
  uint32_t even = offset & 0xFFFE;
  uint8_t lo = offset == even ? value : ws_internal_ram[even];
  uint8_t hi = offset == even ? ws_internal_ram[even + 1] : value;
  ws_color_palette[(offset & 0x1FF) >> 1] = color_from_word(static_cast<uint16_t>(lo | (hi << 8)));
}

const uint8_t* ws_video_tile_row(uint32_t tile, uint32_t row, int vflip, int hflip, int bank) {
  return cached_row(tile, row, vflip, hflip, bank);
}

void ws_video_draw_sprite(uint16_t* row_pixels, int line, int x, int y, uint32_t tile,
                          int palette, int hflip, int vflip, int window,
                          int win_left, int win_top, int win_right, int win_bottom) {
  if (line < y || line > y + 7) return;
  const uint8_t* px = cached_row(tile, static_cast<uint32_t>(line - y) & 7, vflip, hflip, 0);
  palette &= 15;
  const uint16_t* c = active_colors() + palette * 16;
  const bool opaque0 = zero_is_opaque(palette);
  const bool line_inside = line >= win_top && line <= win_bottom;
  for (int k = 0; k < 8; ++k) {
    const int sx = x + k;
    if (sx >= WS_SCREEN_WIDTH) break;
    if (window != WS_SPRITE_EVERYWHERE) {
      const bool inside = line_inside && sx >= win_left && sx <= win_right;
      if (inside != (window == WS_SPRITE_INSIDE)) continue;
    }
    const uint8_t i = px[k];
    if (i || opaque0) row_pixels[sx] = c[i];
  }
}

void ws_video_render_line(uint16_t* framebuffer) {
  int l = ws_current_line;
  if (l > WS_SCREEN_HEIGHT - 1) return;
  uint16_t* line = framebuffer + l * WS_SCREEN_WIDTH;
  const uint16_t* colors = active_colors();
  // Colour modes index all 256 colours; the mono display names a shade.
  uint8_t back = ws_ports[WS_PORT_BACK_COLOR];
  uint16_t background = ws_video_mode ? colors[back] : ws_color_scheme[ws_shade_lut[back & 7] & 15];

  // Screen 1 covers the whole line, so it lays the background under its
  // clear pixels itself.
  uint8_t ctrl = ws_ports[WS_PORT_DISPLAY_CTRL];
  if (ctrl & 0x01) {
    draw_layer(line, colors, ws_ports[WS_PORT_SCR1_X], ws_ports[WS_PORT_SCR1_Y],
               static_cast<uint32_t>(map_bases() & 0x0F) * 0x800, 0, WS_SCREEN_WIDTH - 1, background);
  } else {
    for (int x = 0; x < WS_SCREEN_WIDTH; ++x) line[x] = background;
  }
  uint32_t sprites[kSpritesPerLine];
  int count = (ctrl & 0x04) ? collect_sprites(sprites) : 0;
  if (count) sprite_pass(line, sprites, count, 0);
  if (ctrl & 0x02) draw_screen2(line, colors, ctrl);
  if (count) sprite_pass(line, sprites, count, 0x2000);
}

void ws_set_color_scheme(int scheme) {
  if (scheme < 0 || scheme > 2) return;
  std::memcpy(ws_color_scheme, kSchemes[scheme], sizeof ws_color_scheme);
  s_mono_colors_stale = true;
}
