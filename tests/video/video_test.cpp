// Video unit over the fake machine: RAM, ports and palettes are written the
// way the memory and port units would, then single lines are rendered.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "fake_machine.h"
#include "ws.h"
#include "ws_state.h"
#include "ws_video.h"

namespace {

using Line = std::array<uint16_t, WS_SCREEN_WIDTH>;

class Video : public ::testing::Test {
 protected:
  void start(int color_mode) { fake::reset_machine(color_mode); }

  // Renders `line` and returns its pixels.
  Line render(int line) {
    frame_.assign(WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT, 0xFFFF);
    ws_current_line = static_cast<uint8_t>(line);
    ws_video_render_line(frame_.data());
    Line out;
    std::memcpy(out.data(), frame_.data() + line * WS_SCREEN_WIDTH, sizeof out);
    return out;
  }

  // A packed 4-bit tile (mode 7) whose every row is `row` (four bytes).
  static void packed_tile(uint32_t tile, std::array<uint8_t, 4> row) {
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t b = 0; b < 4; ++b) fake::ram_write(0x4000 + tile * 32 + y * 4 + b, row[b]);
  }

  // Colour mode 7, palette entry i holding colour i and tile 1 the indices
  // 1..8 on every row: a drawn pixel names its palette and tile pixel.
  void numbered_colour_tile() {
    start(1);
    fake::port_write(0x60, 0xE0);
    for (int i = 0; i < 256; ++i) ws_color_palette[i] = static_cast<uint16_t>(i);
    packed_tile(1, {0x12, 0x34, 0x56, 0x78});
  }

  // The numbered tile everywhere on the map at `base`, column c in palette
  // c & 15: a drawn pixel at map x shows ((x >> 3) & 15) * 16 + (x & 7) + 1.
  void numbered_colour_map(uint16_t base) {
    numbered_colour_tile();
    for (int r = 0; r < 32; ++r)
      for (int col = 0; col < 32; ++col) map_entry(base, col, r, static_cast<uint16_t>(1 | ((col & 15) << 9)));
  }

  // A 2-bit tile whose every row is `p0`, `p1` (mono cache and colour mode 2).
  static void planes_2bpp(uint32_t tile, uint8_t p0, uint8_t p1) {
    for (uint32_t y = 0; y < 8; ++y) {
      fake::ram_write(0x2000 + tile * 16 + y * 2, p0);
      fake::ram_write(0x2000 + tile * 16 + y * 2 + 1, p1);
    }
  }

  static void map_entry(uint32_t map_base, int col, int row, uint16_t entry) {
    fake::ram_write16(map_base + static_cast<uint32_t>(row * 64 + col * 2), entry);
  }

  static void fill_map(uint32_t map_base, uint16_t entry) {
    for (int r = 0; r < 32; ++r)
      for (int c = 0; c < 32; ++c) map_entry(map_base, c, r, entry);
  }

  std::vector<uint16_t> frame_;
};

TEST_F(Video, ModeComesFromPort60) {
  struct Case { uint8_t port; uint8_t mode; };
  // Bits 7-5: 0xx is the mono display, 100 and 101 colour 2-bit.
  const Case cases[] = {{0x80, 2}, {0xC0, 6}, {0xE0, 7}, {0x40, 0}, {0x00, 0}, {0xA0, 2}, {0x6E, 0}};
  for (const Case& c : cases) {
    start(1);
    fake::port_write(0x60, 0xE0);
    fake::port_write(0x60, c.port);
    EXPECT_EQ(ws_video_mode, c.mode) << "port 0x60 = " << int(c.port);
  }
  start(0);
  fake::port_write(0x60, 0xE0);
  EXPECT_EQ(ws_video_mode, 0) << "a mono console has only the mono display";
}

// Rows are cached per format and compared with their RAM bytes when drawn:
// whatever stored the bytes, and however often the mode changed in
// between, a row shows the bytes RAM holds now.
TEST_F(Video, RowsShowTheirBytesAsRamHoldsThemNow) {
  start(1);
  // Tile 512's row 0 is 2-bit bank 1 in mode 2 and 4-bit tile 0 in modes 6
  // and 7: the same four bytes at 0x4000 in three formats.
  const uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
  for (uint32_t i = 0; i < 4; ++i) ws_internal_ram[0x4000 + i] = bytes[i];
  struct Case { uint8_t port60; int bank; std::array<uint8_t, 8> want; };
  const Case cases[] = {
      {0xE0, 0, {1, 2, 3, 4, 5, 6, 7, 8}},     // packed
      {0xC0, 0, {0, 12, 10, 15, 8, 6, 5, 0}},  // planar: bit planes 0x12, 0x34, 0x56, 0x78
      {0x80, 1, {0, 0, 2, 3, 0, 2, 1, 0}},     // 2-bit: planes 0x12, 0x34
      {0xE0, 0, {1, 2, 3, 4, 5, 6, 7, 8}},     // and back
  };
  for (const Case& c : cases) {
    fake::port_write(0x60, c.port60);
    const uint8_t* row = ws_video_tile_row(0, 0, 0, 0, c.bank);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(row[x], c.want[x]) << "port60 " << int(c.port60) << " x " << x;
  }
  // A store straight into RAM (as the memory unit's pages make it) shows in
  // the next row drawn, as does one that puts the old bytes back.
  ws_internal_ram[0x4000] = 0xF2;
  EXPECT_EQ(ws_video_tile_row(0, 0, 0, 0, 0)[0], 15);
  ws_internal_ram[0x4000] = 0x12;
  EXPECT_EQ(ws_video_tile_row(0, 0, 0, 0, 0)[0], 1);

  // Mono mode reads 2-bit tiles only below 0x4000, and a reset's zeroed
  // RAM shows as empty rows.
  start(0);
  ws_internal_ram[0x2000 + 3 * 16 + 4] = 0x40;  // tile 3, row 2, plane 0
  const uint8_t* row = ws_video_tile_row(3, 2, 0, 0, 0);
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[1], 1);
  EXPECT_EQ(ws_video_tile_row(3, 2, 0, 0, 1)[1], 1) << "no bank bit on the mono display";
  std::memset(ws_internal_ram, 0, sizeof ws_internal_ram);
  ws_video_reset();
  EXPECT_EQ(ws_video_tile_row(3, 2, 0, 0, 0)[1], 0);
}

TEST_F(Video, TileFormatsAndFlips) {
  // Row 1 of tile 2 in each format, with the indices it decodes to.
  struct Case { int color; uint8_t port60; uint32_t base; std::vector<uint8_t> row; std::array<uint8_t, 8> want; };
  const Case cases[] = {
      {1, 0xE0, 0x4000 + 2 * 32 + 4, {0x12, 0x34, 0x56, 0x78}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {1, 0xC0, 0x4000 + 2 * 32 + 4, {0x55, 0x33, 0x0F, 0x00}, {0, 1, 2, 3, 4, 5, 6, 7}},
      {1, 0xC0, 0x4000 + 2 * 32 + 4, {0xAA, 0x66, 0x1E, 0x01}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {1, 0x80, 0x2000 + 2 * 16 + 2, {0x55, 0x33}, {0, 1, 2, 3, 0, 1, 2, 3}},
      {1, 0x00, 0x2000 + 2 * 16 + 2, {0x0F, 0xF0}, {2, 2, 2, 2, 1, 1, 1, 1}},
      {0, 0x00, 0x2000 + 2 * 16 + 2, {0x0F, 0xF0}, {2, 2, 2, 2, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    start(c.color);
    fake::port_write(0x60, c.port60);
    for (size_t i = 0; i < c.row.size(); ++i) fake::ram_write(c.base + static_cast<uint32_t>(i), c.row[i]);
    const uint8_t* plain = ws_video_tile_row(2, 1, 0, 0, 0);
    const uint8_t* mirrored = ws_video_tile_row(2, 1, 0, 1, 0);
    const uint8_t* vflipped = ws_video_tile_row(2, 6, 1, 0, 0);  // row 7 - 6
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(plain[x], c.want[x]) << "port60 " << int(c.port60) << " x " << x;
      EXPECT_EQ(mirrored[x], c.want[7 - x]) << "port60 " << int(c.port60) << " x " << x;
      EXPECT_EQ(vflipped[x], c.want[x]) << "port60 " << int(c.port60) << " x " << x;
    }
    EXPECT_EQ(ws_video_tile_row(2, 0, 0, 0, 0)[0], 0);
  }
}

TEST_F(Video, BankBitReachesTheUpperTilesInEveryColourMode) {
  start(1);
  fake::port_write(0x60, 0x80);  // mode 2: tile 512 is 2-bit data at 0x4000
  fake::ram_write(0x4000, 0xC0);
  fake::ram_write(0x4001, 0x80);
  const uint8_t* row = ws_video_tile_row(0, 0, 0, 0, 1);
  EXPECT_EQ(row[0], 3);
  EXPECT_EQ(row[1], 1);
  EXPECT_EQ(ws_video_tile_row(0, 0, 0, 0, 0)[0], 0);  // bank 0 is tile 0 at 0x2000
  fake::ram_write(0x4000, 0x00);                        // a later change is seen
  EXPECT_EQ(ws_video_tile_row(0, 0, 0, 0, 1)[0], 2);

  fake::port_write(0x60, 0xE0);  // mode 7: tile 1023 sits at 0xBFE0
  fake::ram_write(0xBFE0 + 7 * 4, 0x9A);
  EXPECT_EQ(ws_video_tile_row(511, 7, 0, 0, 1)[0], 9);
  EXPECT_EQ(ws_video_tile_row(511, 7, 0, 0, 1)[1], 10);

  // A screen's map entry reaches it through bit 13; tile 511 itself is empty.
  for (int i = 0; i < 256; ++i) ws_color_palette[i] = static_cast<uint16_t>(i);
  map_entry(0, 0, 0, 0x2000 | 511);
  fake::port_write(0x00, 0x01);
  EXPECT_EQ(render(7)[0], 9);
}

// Port 0x60 bit 7 clear on a Color: 2-bit tiles at 0x2000 through the
// shade and palette ports; palette RAM and the bank bit are not used.
TEST_F(Video, MonoDisplayOnAColourConsole) {
  start(1);
  fake::ram_write16(0xFE00 + 1 * 2, 0x0F00);  // palette RAM: never shown here
  fake::ram_write16(0xFE00 + 2 * 2, 0x00F0);
  fake::port_write(0x1C, 0xF0);               // shades 0, 1 = 0, 15
  fake::port_write(0x20, 0x10);               // palette 0: entries 0, 1 = 0, 1
  planes_2bpp(1, 0xF0, 0x00);                 // indices 1 1 1 1 0 0 0 0
  fill_map(0x0800, 0x2001);                   // bank bit set: ignored
  fake::port_write(0x07, 0x01);
  fake::port_write(0x01, 0x01);               // background: shade entry 1
  fake::port_write(0x00, 0x01);
  const uint16_t* grey = ws_color_scheme;
  Line drawn = render(10);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(drawn[x], grey[15]) << x;
  for (int x = 4; x < 8; ++x) EXPECT_EQ(drawn[x], grey[0]) << x << ": index 0 of palette 0 is drawn";
  fake::port_write(0x00, 0x00);
  EXPECT_EQ(render(10)[0], grey[15]);

  // Colour mode again: the same background port indexes palette RAM.
  fake::port_write(0x60, 0x80);
  EXPECT_EQ(render(10)[0], 0x7800);
  fake::port_write(0x60, 0x60);
  EXPECT_EQ(render(10)[0], grey[15]);
}

TEST_F(Video, PaletteWordsConvertInColourModeOnly) {
  struct Case { uint16_t word; uint16_t rgb555; };
  const Case cases[] = {{0x0F00, 0x7800}, {0x0FFF, 0x7BDE}, {0x00F0, 0x03C0}, {0x000F, 0x001E}, {0x0123, 0x0886}};
  for (const Case& c : cases) {
    start(1);
    fake::ram_write16(0xFE02, c.word);
    EXPECT_EQ(ws_color_palette[1], c.rgb555) << std::hex << c.word;
    EXPECT_EQ(ws_color_palette[0], 0);
  }

  start(1);
  fake::ram_write(0xFFFF, 0x0A);  // odd byte alone: red of the last colour
  EXPECT_EQ(ws_color_palette[255], 0x5000);

  start(0);
  ws_color_palette[1] = 0x1234;
  fake::ram_write16(0xFE02, 0x0F00);
  EXPECT_EQ(ws_color_palette[1], 0x1234);
}

TEST_F(Video, ScrolledLayerPlacesEveryPixel) {
  // Tile 1's pixels are 1..8 and column c uses palette c & 15, and palette
  // entry p * 16 + i is the colour p * 16 + i: a pixel names its source.
  struct Case { uint8_t sx, sy; int line; };
  const Case cases[] = {{0, 0, 0}, {3, 0, 5}, {3, 250, 143}, {7, 9, 70}, {255, 128, 30}};
  for (const Case& c : cases) {
    numbered_colour_map(0x1000);
    fake::port_write(0x07, 0x02);
    fake::port_write(0x10, c.sx);
    fake::port_write(0x11, c.sy);
    fake::port_write(0x00, 0x01);
    Line drawn = render(c.line);
    for (int x = 0; x < WS_SCREEN_WIDTH; ++x) {
      int mx = (x + c.sx) & 255;
      ASSERT_EQ(drawn[x], ((mx >> 3) & 15) * 16 + (mx & 7) + 1) << "scroll " << int(c.sx) << " x " << x;
    }
  }
}

// The map is 256 lines high: scroll y + line wraps there and not earlier.
// Map row r uses palette r / 2, so the first pixel names the row drawn.
TEST_F(Video, VerticalScrollWrapsAtTheMapsEnd) {
  struct Case { uint8_t sy; int line; int map_row; };
  const Case cases[] = {{200, 0, 25}, {100, 100, 25}, {250, 143, 17}, {0, 143, 17}, {255, 1, 0}};
  for (const Case& c : cases) {
    numbered_colour_tile();
    for (int r = 0; r < 32; ++r)
      for (int col = 0; col < 32; ++col) map_entry(0, col, r, static_cast<uint16_t>(1 | ((r / 2) << 9)));
    fake::port_write(0x11, c.sy);
    fake::port_write(0x00, 0x01);
    EXPECT_EQ(render(c.line)[0], (c.map_row / 2) * 16 + 1) << "scroll y " << int(c.sy) << " line " << c.line;
  }
}

TEST_F(Video, ScrollXThreeSplitsTheEdgeTiles) {
  numbered_colour_tile();
  for (int col = 0; col < 32; ++col) map_entry(0, col, 0, static_cast<uint16_t>(1 | ((col & 15) << 9)));
  fake::port_write(0x10, 3);
  fake::port_write(0x00, 0x01);
  Line drawn = render(0);
  // Pixels 3-7 of column 0 at x 0-4, pixels 0-2 of column 28 at x 221-223.
  const uint16_t left[] = {4, 5, 6, 7, 8};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(drawn[x], left[x]);
  EXPECT_EQ(drawn[5], 1 * 16 + 1);
  const uint16_t right[] = {12 * 16 + 1, 12 * 16 + 2, 12 * 16 + 3};
  for (int x = 0; x < 3; ++x) EXPECT_EQ(drawn[221 + x], right[x]);
}

TEST_F(Video, SpriteEdgesAndWindow) {
  constexpr int E = WS_SPRITE_EVERYWHERE, I = WS_SPRITE_INSIDE, O = WS_SPRITE_OUTSIDE;
  struct Case { int x, y, line; int window, wl, wt, wr, wb; std::vector<int> xs, pixels; };
  // Tile 1 holds the indices 1..8 on every row but row 3, which holds
  // 9..15, 1; `pixels` are the indices expected at screen x `xs`.
  const Case cases[] = {
      {220, 0, 0, E, 0, 0, 0, 0, {220, 221, 222, 223}, {1, 2, 3, 4}},
      {224, 0, 0, E, 0, 0, 0, 0, {}, {}},
      {250, 0, 0, E, 0, 0, 0, 0, {}, {}},
      {10, 140, 143, E, 0, 0, 0, 0, {10, 11, 12, 13, 14, 15, 16, 17}, {9, 10, 11, 12, 13, 14, 15, 1}},
      {10, 140, 148, E, 0, 0, 0, 0, {}, {}},                    // below the sprite
      {10, 250, 1, E, 0, 0, 0, 0, {}, {}},                      // Y + 7 does not wrap
      {10, 0, 0, I, 12, 0, 15, 143, {12, 13, 14, 15}, {3, 4, 5, 6}},  // both edges inside
      {10, 0, 0, O, 12, 0, 15, 143, {10, 11, 16, 17}, {1, 2, 7, 8}},
      {10, 0, 0, I, 18, 0, 40, 143, {}, {}},                    // left of the window
      {10, 30, 30, I, 0, 0, 223, 29, {}, {}},                   // line below the window
      {10, 30, 30, O, 0, 0, 223, 29, {10, 11, 12, 13, 14, 15, 16, 17}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {10, 30, 30, I, 0, 30, 223, 30, {10, 11, 12, 13, 14, 15, 16, 17}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {220, 0, 0, I, 200, 0, 255, 143, {220, 221, 222, 223}, {1, 2, 3, 4}},  // window past the edge
  };
  for (const Case& c : cases) {
    start(1);
    fake::port_write(0x60, 0xE0);
    for (int i = 0; i < 256; ++i) ws_color_palette[i] = static_cast<uint16_t>(0x100 + i);
    packed_tile(1, {0x12, 0x34, 0x56, 0x78});
    const uint8_t row3[] = {0x9A, 0xBC, 0xDE, 0xF1};
    for (uint32_t b = 0; b < 4; ++b) fake::ram_write(0x4000 + 32 + 3 * 4 + b, row3[b]);
    std::vector<uint16_t> row(WS_SCREEN_WIDTH + 8, 0);
    ws_video_draw_sprite(row.data(), c.line, c.x, c.y, 1, 8, 0, 0, c.window, c.wl, c.wt, c.wr, c.wb);
    std::vector<uint16_t> want(WS_SCREEN_WIDTH + 8, 0);
    for (size_t k = 0; k < c.pixels.size(); ++k) want[c.xs[k]] = static_cast<uint16_t>(0x100 + 8 * 16 + c.pixels[k]);
    EXPECT_EQ(row, want) << "sprite at " << c.x << "," << c.y << " line " << c.line << " window " << c.window;
  }
}

// Entry i at (x, y) with palette 8 + (i & 7) and tile 1, in the table at 0x0600.
void sprite_entry(uint32_t i, int x, int y, uint16_t extra = 0) {
  fake::ram_write16(0x0600 + i * 4, static_cast<uint16_t>(1 | ((i & 7) << 9) | extra));
  fake::ram_write(0x0600 + i * 4 + 2, static_cast<uint8_t>(y));
  fake::ram_write(0x0600 + i * 4 + 3, static_cast<uint8_t>(x));
}

TEST_F(Video, SpriteEntriesDrawFromLastToFirst) {
  start(1);
  fake::port_write(0x60, 0xE0);
  for (int p = 8; p < 16; ++p) fake::ram_write16(0xFE00 + static_cast<uint32_t>(p * 32 + 2), static_cast<uint16_t>(p - 7));
  packed_tile(1, {0x11, 0x11, 0x11, 0x11});
  // Entries 0-4 at X = 100, 4, 2, 0, 150.
  const int xs[] = {100, 4, 2, 0, 150};
  for (uint32_t i = 0; i < 5; ++i) sprite_entry(i, xs[i], 20);
  fake::port_write(0x04, 3);
  fake::port_write(0x05, 1);
  fake::port_write(0x06, 3);  // entries 1, 2, 3
  fake::port_write(0x00, 0x04);
  ws_video_latch_sprites();
  Line drawn = render(20);
  EXPECT_EQ(drawn[1], ws_color_palette[11 * 16 + 1]);   // entry 3 alone
  EXPECT_EQ(drawn[3], ws_color_palette[10 * 16 + 1]);   // entry 2 over 3
  EXPECT_EQ(drawn[5], ws_color_palette[9 * 16 + 1]);    // entry 1 over both
  EXPECT_EQ(drawn[100], ws_color_palette[0]);           // entry 0 not drawn
  EXPECT_EQ(drawn[150], ws_color_palette[0]);           // nor entry 4
  EXPECT_NE(ws_color_palette[11 * 16 + 1], ws_color_palette[10 * 16 + 1]);

  fake::port_write(0x06, 0);
  ws_video_latch_sprites();
  EXPECT_EQ(render(20)[1], ws_color_palette[0]);

  // Sprite tile numbers have nine bits: entry 0 names tile 257, not tile 1.
  packed_tile(257, {0x22, 0x22, 0x22, 0x22});
  fake::ram_write16(0xFE00 + 8 * 32 + 2 * 2, 0x0F00);
  fake::ram_write16(0x0600, 257);
  fake::port_write(0x05, 0);
  fake::port_write(0x06, 1);
  ws_video_latch_sprites();
  EXPECT_EQ(render(20)[100], 0x7800);
}

// The frame draws the table as it was at line 144, with the first entry
// and count of then; port 0x04 keeps 6 bits in colour mode, 5 otherwise.
TEST_F(Video, SpriteTableIsLatchedAtTheVerticalBlank) {
  start(1);
  fake::port_write(0x60, 0xE0);
  fake::ram_write16(0xFE00 + 8 * 32 + 2, 0x0F00);
  packed_tile(1, {0x11, 0x11, 0x11, 0x11});
  sprite_entry(0, 16, 40);
  fake::port_write(0x04, 0xC3);  // 0x0600
  fake::port_write(0x06, 1);
  fake::port_write(0x00, 0x04);
  EXPECT_EQ(render(40)[16], 0) << "nothing latched yet";
  ws_video_latch_sprites();
  sprite_entry(0, 50, 40);       // moved after the copy
  fake::port_write(0x06, 0);
  Line drawn = render(40);
  EXPECT_EQ(drawn[16], 0x7800);
  EXPECT_EQ(drawn[50], 0);
  ws_video_latch_sprites();
  EXPECT_EQ(render(40)[50], 0) << "count 0 latched";
  fake::port_write(0x06, 1);
  ws_video_latch_sprites();
  EXPECT_EQ(render(40)[50], 0x7800);
}

// The first 32 entries on a line are drawn, counted before X and windows;
// the rest are not.
TEST_F(Video, ThirtyTwoSpritesPerLine) {
  start(1);
  fake::port_write(0x60, 0xE0);
  for (int p = 8; p < 16; ++p) fake::ram_write16(0xFE00 + static_cast<uint32_t>(p * 32 + 2), 0x0F00);
  packed_tile(1, {0x11, 0x11, 0x11, 0x11});
  // Entries 0-39 on line 60: 1-27 each in its own 8 pixels from x 8, the
  // rest off screen at X 240 (still counted) but entry 32 at x 0. Entries
  // 40-41 lie on line 70 only.
  for (uint32_t i = 0; i < 40; ++i) sprite_entry(i, i >= 1 && i <= 27 ? int(i) * 8 : i == 32 ? 0 : 240, 56);
  sprite_entry(40, 0, 66);
  sprite_entry(41, 100, 66);
  fake::port_write(0x04, 3);
  fake::port_write(0x06, 42);
  fake::port_write(0x00, 0x04);
  ws_video_latch_sprites();
  Line drawn = render(60);
  for (int i = 1; i <= 27; ++i) EXPECT_EQ(drawn[i * 8], 0x7800) << "entry " << i;
  EXPECT_EQ(drawn[0], 0) << "entry 32 is the 33rd on the line";
  drawn = render(70);
  EXPECT_EQ(drawn[0], 0x7800);
  EXPECT_EQ(drawn[100], 0x7800);
}

TEST_F(Video, SpritePrioritiesAroundScreen2) {
  start(1);
  fake::port_write(0x60, 0xE0);
  fake::ram_write16(0xFE00 + 1 * 32 + 2, 0x000F);  // screen 2, palette 1
  fake::ram_write16(0xFE00 + 8 * 32 + 2, 0x0F00);  // sprites, palette 8
  packed_tile(1, {0x11, 0x11, 0x11, 0x11});
  fill_map(0x0800, static_cast<uint16_t>(1 | (1 << 9)));
  fake::port_write(0x07, 0x10);
  for (uint32_t i = 0; i < 2; ++i) {
    fake::ram_write16(0x0000 + i * 4, static_cast<uint16_t>(1 | (i << 13)));
    fake::ram_write(0x0000 + i * 4 + 2, 0);
    fake::ram_write(0x0000 + i * 4 + 3, static_cast<uint8_t>(20 + 20 * i));
  }
  fake::port_write(0x06, 2);
  fake::port_write(0x00, 0x06);
  ws_video_latch_sprites();
  Line drawn = render(3);
  EXPECT_EQ(drawn[0], 0x001E);
  EXPECT_EQ(drawn[20], 0x001E);  // priority 0: under screen 2
  EXPECT_EQ(drawn[40], 0x7800);  // priority 1: over it
}

TEST_F(Video, Screen2WindowModes) {
  // Screen 2 solid red over a black background; window x 10..20, lines 5..8.
  struct Case { uint8_t mode; int line; };
  const Case cases[] = {{0x00, 6}, {0x10, 6}, {0x20, 6}, {0x20, 4}, {0x20, 9}, {0x30, 6}, {0x30, 4}, {0x30, 9}};
  for (const Case& c : cases) {
    start(1);
    fake::port_write(0x60, 0xE0);
    fake::ram_write16(0xFE00 + 2, 0x0F00);
    packed_tile(1, {0x11, 0x11, 0x11, 0x11});
    fill_map(0, 1);
    fake::port_write(0x08, 10);
    fake::port_write(0x09, 5);
    fake::port_write(0x0A, 20);
    fake::port_write(0x0B, 8);
    fake::port_write(0x00, static_cast<uint8_t>(0x02 | c.mode));
    Line drawn = render(c.line);
    for (int x = 0; x < WS_SCREEN_WIDTH; ++x) {
      // Both edges count as inside; lines outside 5..8 are wholly outside.
      bool inside = x >= 10 && x <= 20 && c.line >= 5 && c.line <= 8;
      // Bit 4 alone (0x10) does nothing: the window is off.
      bool want = c.mode <= 0x10 || (c.mode == 0x20 && inside) || (c.mode == 0x30 && !inside);
      ASSERT_EQ(drawn[x], want ? 0x7800 : 0) << "mode " << int(c.mode) << " line " << c.line << " x " << x;
    }
  }
}

// Window edges anywhere inside a tile, under any fine scroll: each pixel
// on the drawn side shows its own source, each other one the background.
TEST_F(Video, Screen2WindowEdgesInsideTiles) {
  struct Case { int left, right; uint8_t sx; };
  const Case cases[] = {{11, 13, 0}, {11, 13, 5}, {8, 15, 0}, {8, 15, 3}, {0, 223, 7},
                        {100, 100, 2}, {3, 9, 6}, {216, 223, 1}, {5, 4, 0}};
  for (uint8_t mode : {0x20, 0x30}) {
    for (const Case& c : cases) {
      numbered_colour_map(0x800);
      fake::port_write(0x07, 0x10);
      fake::port_write(0x12, c.sx);
      fake::port_write(0x08, static_cast<uint8_t>(c.left));
      fake::port_write(0x09, 0);
      fake::port_write(0x0A, static_cast<uint8_t>(c.right));
      fake::port_write(0x0B, 143);
      fake::port_write(0x00, static_cast<uint8_t>(0x02 | mode));
      Line drawn = render(40);
      for (int x = 0; x < WS_SCREEN_WIDTH; ++x) {
        const bool inside = x >= c.left && x <= c.right;
        // Outside an empty window is the whole line.
        const bool shown = mode == 0x20 ? inside : (c.left > c.right || !inside);
        const int mx = (x + c.sx) & 255;
        ASSERT_EQ(drawn[x], shown ? ((mx >> 3) & 15) * 16 + (mx & 7) + 1 : 0)
            << "mode " << std::hex << int(mode) << std::dec << " window " << c.left << ".." << c.right << " scroll "
            << int(c.sx) << " x " << x;
      }
    }
  }
}

TEST_F(Video, MonoColoursGoThroughPaletteShadeAndScheme) {
  start(0);
  fake::port_write(0x1C, 0x31);  // shades 0, 1 = 1, 3
  fake::port_write(0x1D, 0x75);  // shades 2, 3 = 5, 7
  fake::port_write(0x1E, 0xB9);  // shades 4, 5 = 9, 11
  fake::port_write(0x1F, 0xFD);  // shades 6, 7 = 13, 15
  fake::port_write(0x26, 0x21);  // palette 3: entries 0, 1 = 1, 2
  fake::port_write(0x27, 0x7F);  // palette 3: entries 2, 3 = 7 (0xF & 7), 7
  EXPECT_EQ(ws_shade_lut[3], 7);
  EXPECT_EQ(ws_mono_palette[3][2], 7);
  planes_2bpp(1, 0x0F, 0x33);  // indices 0 0 2 2 1 1 3 3
  fill_map(0, static_cast<uint16_t>(1 | (3 << 9)));
  fake::port_write(0x01, 0x31);  // background: shade entry 1 (bits 0-2)
  fake::port_write(0x00, 0x01);
  Line drawn = render(0);
  const uint16_t* grey = ws_color_scheme;
  // index 0 -> entry 1 -> shade 3 ; 1 -> 2 -> 5 ; 2 -> 7 -> 15 ; 3 -> 7 -> 15
  const uint16_t want[8] = {grey[3], grey[3], grey[15], grey[15], grey[5], grey[5], grey[15], grey[15]};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(drawn[x], want[x]) << x;
  EXPECT_EQ(grey[0], 0x7BDE);

  ws_set_color_scheme(1);
  EXPECT_EQ(render(0)[0], 0x61C0);
  ws_set_color_scheme(7);  // unknown: scheme kept
  EXPECT_EQ(render(0)[0], 0x61C0);

  fake::port_write(0x00, 0x00);
  EXPECT_EQ(render(0)[0], 0x61C0);  // shade entry 1 -> shade 3
  fake::port_write(0x01, 0x36);     // shade entry 6 -> shade 13
  EXPECT_EQ(render(0)[0], 0x1040);
}

TEST_F(Video, MonoIndexZeroOpacity) {
  // Screen 1 shows shade 15 (black); screen 2 is all index 0 in palette P,
  // whose index 0 is shade 0 (white) through palette entry 0 = 0. The
  // palette alone decides, inside a window too.
  struct Case { int palette; uint8_t window; bool covers; };
  const Case cases[] = {{2, 0x00, true}, {2, 0x20, true}, {6, 0x00, false}, {10, 0x00, true},
                        {14, 0x00, false}, {6, 0x20, false}, {2, 0x30, false}};
  for (const Case& c : cases) {
    start(0);
    fake::port_write(0x1F, 0xF0);              // shade 7 = 15
    fake::port_write(0x20, 0x70);              // palette 0: entry 1 = 7
    planes_2bpp(1, 0xFF, 0x00);                // all index 1
    for (int r = 0; r < 32; ++r)
      for (int col = 0; col < 32; ++col) map_entry(0x0800, col, r, 1);
    for (int r = 0; r < 32; ++r)
      for (int col = 0; col < 32; ++col) map_entry(0x1000, col, r, static_cast<uint16_t>(c.palette << 9));
    fake::port_write(0x07, 0x21);
    fake::port_write(0x08, 0);
    fake::port_write(0x0A, 223);
    fake::port_write(0x0B, 143);
    fake::port_write(0x00, static_cast<uint8_t>(0x03 | c.window));
    EXPECT_EQ(render(50)[100], c.covers ? 0x7BDE : 0x0000) << "palette " << c.palette << " window " << int(c.window);
  }

  // Sprites: index 0 drawn in palettes 8-11, transparent in 12-15.
  for (int palette : {8, 12}) {
    start(0);
    planes_2bpp(2, 0x0F, 0x00);  // indices 0 0 0 0 1 1 1 1
    fake::port_write(0x1F, 0xF0);
    std::vector<uint16_t> row(WS_SCREEN_WIDTH, 0x1111);
    ws_video_draw_sprite(row.data(), 0, 0, 0, 2, palette, 0, 0, WS_SPRITE_EVERYWHERE, 0, 0, 0, 0);
    EXPECT_EQ(row[0], palette == 8 ? 0x7BDE : 0x1111);
    EXPECT_EQ(row[4], 0x7BDE);
  }
}

// Colour modes follow the tile format: 2-bit tiles draw index 0 in
// palettes 0-3 and 8-11, 4-bit tiles never do.
TEST_F(Video, ColourIndexZeroOpacityFollowsTheTileFormat) {
  struct Case { uint8_t mode; int palette; bool opaque; };
  const Case cases[] = {{0x80, 2, true}, {0x80, 6, false}, {0x80, 10, true}, {0x80, 14, false},
                        {0xA0, 1, true}, {0xE0, 2, false}, {0xC0, 10, false}};
  for (const Case& c : cases) {
    start(1);
    fake::port_write(0x60, c.mode);
    for (int p = 0; p < 16; ++p) fake::ram_write16(0xFE00 + static_cast<uint32_t>(p * 32), 0x0F00);  // index 0: red
    fake::ram_write16(0xFE00 + 2 * 1, 0x000F);  // background, palette 0 colour 1: blue
    fake::port_write(0x01, 0x01);
    fill_map(0x0800, static_cast<uint16_t>(c.palette << 9));  // tile 0: all index 0
    fake::port_write(0x07, 0x01);
    const bool sprite = c.palette >= 8;
    if (sprite) {
      fake::ram_write16(0, static_cast<uint16_t>((c.palette - 8) << 9));
      fake::ram_write(2, 0);
      fake::ram_write(3, 0);
      fake::port_write(0x06, 1);
      ws_video_latch_sprites();
    }
    fake::port_write(0x00, sprite ? 0x04 : 0x01);
    EXPECT_EQ(render(3)[3], c.opaque ? 0x7800 : 0x001E) << "mode " << std::hex << int(c.mode) << " palette " << std::dec << c.palette;
  }
}

// With 0x00 bit 3 set a sprite shows inside the window (bit 12 clear) or
// outside it (bit 12 set); with bit 3 clear, everywhere.
TEST_F(Video, SpriteWindowSideComesFromBit12) {
  struct Case { uint8_t ctrl; bool outside; bool at28, at30; };
  const Case cases[] = {{0x0C, false, false, true}, {0x0C, true, true, false},
                        {0x04, false, true, true}, {0x04, true, true, true}};
  for (const Case& c : cases) {
    start(1);
    fake::port_write(0x60, 0xE0);
    fake::ram_write16(0xFE00 + 8 * 32 + 2, 0x0F00);
    packed_tile(1, {0x11, 0x11, 0x11, 0x11});
    fake::ram_write16(0, static_cast<uint16_t>(1 | (c.outside ? 0x1000 : 0)));
    fake::ram_write(2, 0);
    fake::ram_write(3, 28);
    fake::port_write(0x06, 1);
    fake::port_write(0x0C, 30);  // window x 30..39
    fake::port_write(0x0D, 0);
    fake::port_write(0x0E, 39);
    fake::port_write(0x0F, 143);
    fake::port_write(0x00, c.ctrl);
    ws_video_latch_sprites();
    Line drawn = render(0);
    EXPECT_EQ(drawn[28], c.at28 ? 0x7800 : 0) << int(c.ctrl) << " " << c.outside;
    EXPECT_EQ(drawn[30], c.at30 ? 0x7800 : 0) << int(c.ctrl) << " " << c.outside;
  }
}

TEST_F(Video, AnyDisplayStateDrawsOnlyItsOwnLine) {
  // Random RAM and display ports (windows and sprite positions reach 255,
  // sprite tables past 64 KiB). Lines are drawn upwards, then downwards:
  // the pixels just past a line's end, then before its start, must still
  // hold the fill.
  std::mt19937 rng(7);
  constexpr int kGuard = 32;
  constexpr uint16_t kFill = 0xBEEF;
  for (int round = 0; round < 60; ++round) {
    start(round & 1);
    for (auto& b : ws_internal_ram) b = static_cast<uint8_t>(rng());
    for (uint8_t p = 0; p <= 0x13; ++p) fake::port_write(p, static_cast<uint8_t>(rng()));
    fake::port_write(0x60, static_cast<uint8_t>(rng()));
    ws_video_latch_sprites();
    if (round % 3 == 0) {  // everything on, sprite window wider than the screen
      const uint8_t wide[][2] = {{0x00, 0xFF}, {0x0C, 0}, {0x0D, 0}, {0x0E, 255}, {0x0F, 255}};
      for (auto& pv : wide) fake::port_write(pv[0], pv[1]);
    }
    for (int downwards = 0; downwards < 2; ++downwards) {
      std::vector<uint16_t> frame(WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT + 2 * kGuard, kFill);
      uint16_t* screen = frame.data() + kGuard;
      for (int k = 0; k < 256; ++k) {
        int line = downwards ? 255 - k : k;
        ws_current_line = static_cast<uint8_t>(line);
        ws_video_render_line(screen);
        int from = std::min(line, WS_SCREEN_HEIGHT) * WS_SCREEN_WIDTH;
        const uint16_t* beside = downwards ? screen + from - kGuard : screen + from + WS_SCREEN_WIDTH;
        if (line >= WS_SCREEN_HEIGHT) beside = screen + from;
        for (int i = 0; i < kGuard; ++i) ASSERT_EQ(beside[i], kFill) << "round " << round << " line " << line;
      }
    }
  }
}

TEST_F(Video, LinesPastTheScreenAreNotDrawn) {
  start(1);
  std::vector<uint16_t> frame(WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT + 16, 0xABCD);
  ws_current_line = 144;
  ws_video_render_line(frame.data());
  ws_current_line = 255;
  ws_video_render_line(frame.data());
  for (uint16_t v : frame) ASSERT_EQ(v, 0xABCD);
}

}  // namespace
