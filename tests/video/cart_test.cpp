// Whole machine on the two picture cartridges: a fixed number of frames,
// pixels worked out by hand from the cartridges' own data, and a hash of
// the whole frame for anything else. Regenerate a hash only on purpose:
//   build/<dir>/tools/wsframe build/<dir>/cartridges/NAME 5 NAME.png
// prints it and writes the picture to look at first.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frame_tool.h"
#include "ws_internal.h"

namespace {

constexpr int kFrames = 5;

struct Pixel {
  int x, y;
  uint16_t rgb555;
  const char* why;
};

// Runs in a temporary directory of its own, so a stray log stays there.
class Cartridge : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zeb_video_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  static void check(const std::vector<uint16_t>& frame, const std::vector<Pixel>& pixels) {
    ASSERT_EQ(frame.size(), static_cast<size_t>(WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT));
    for (const Pixel& p : pixels) {
      EXPECT_EQ(frame[p.y * WS_SCREEN_WIDTH + p.x], p.rgb555)
          << "(" << p.x << ", " << p.y << ") " << p.why;
    }
  }

  std::filesystem::path dir_, old_;
};

// vidcolor.wsc. Colours (0x0RGB -> RGB555, each nibble doubled):
//   background 0x123 -> 0x0886; top squares 0xF80 -> 0x7A00; bottom
//   squares 0x08F -> 0x021E; screen 2 (palette 2) 1..4 = 0x001E 0x7BC0
//   0x781E 0x03DE; palette 8 1..4 = 0x4210 0x7BDE 0x4000 0x0200; palette 9
//   1..4 = 0x2108 0x6318 0x0010 0x4200.
// Screen 1 at (x, L): mx = x + 3, my = L + 5; square (mx >> 3, my >> 3)
//   is filled when the two add up to an even number.
// Screen 2 at (x, L), inside x 64-159 and lines 32-111: mx = x + 2,
//   my = L - 6; odd columns flip horizontally, odd rows vertically; the
//   quad's pixel (tx, ty) is 1 | 2 above ty 4, 3 | 4 below, split at tx 4,
//   and tx 7 is transparent.
// Sprite pixel p, row r = L - Y: tx = p (7 - p with hflip), ty = r (7 - r).
TEST_F(Cartridge, ColourPicture) {
  std::string path = std::string(ZEB_CARTRIDGE_DIR) + "/vidcolor.wsc";
  std::vector<uint16_t> frame = FrameTool::Run(path.c_str(), kFrames);
  ASSERT_FALSE(frame.empty());
  EXPECT_EQ(ws_color_mode, 1);
  check(frame, {
      {0, 0, 0x7A00, "square (0, 0)"},
      {4, 0, 0x7A00, "scroll x 3: last pixel of the first square"},
      {5, 0, 0x0886, "square (1, 0) is empty"},
      {0, 2, 0x7A00, "my 7, row 0"},
      {0, 3, 0x0886, "my 8, row 1"},
      {20, 10, 0x4210, "sprite 0: tx 0 ty 0 = index 1"},
      {24, 14, 0x0200, "sprite 0: tx 4 ty 4 = index 4"},
      {27, 10, 0x7A00, "sprite 0: tx 7 transparent over square (3, 1)"},
      {30, 10, 0x0886, "sprite 1 hflip: tx 7 transparent over empty (4, 1)"},
      {31, 10, 0x7BDE, "sprite 1 hflip: tx 6 = index 2"},
      {37, 17, 0x4000, "sprite 1 hflip: tx 0 ty 7 = index 3"},
      {40, 10, 0x4000, "sprite 2 vflip: ty 7 tx 0 = index 3"},
      {44, 17, 0x7BDE, "sprite 2 vflip: ty 0 tx 4 = index 2"},
      {51, 10, 0x4200, "sprite 3 both flips: tx 6 ty 7 = index 4, palette 9"},
      {57, 17, 0x2108, "sprite 3 both flips: tx 0 ty 0 = index 1, palette 9"},
      {64, 32, 0x781E, "screen 2 left edge: column 8, row 3 vflip, tx 2 ty 5 = index 3"},
      {63, 32, 0x7A00, "left of the window: square (8, 4)"},
      {159, 40, 0x001E, "screen 2 right edge: tx 1 ty 2 = index 1"},
      {160, 40, 0x0886, "right of the window: empty (20, 5)"},
      {100, 31, 0x7A00, "line above the window: square (12, 4)"},
      {69, 40, 0x7A00, "screen 2 tx 7 transparent over square (9, 5)"},
      {80, 40, 0x001E, "sprite 4, priority 0, under screen 2 index 1"},
      {85, 40, 0x7BDE, "sprite 4 through screen 2's transparent column: index 2"},
      {100, 40, 0x4210, "sprite 5, priority 1, over screen 2"},
      {107, 40, 0x001E, "sprite 5 tx 7 transparent: screen 2 column 13 hflip, index 1"},
      {124, 44, 0x4200, "sprite 6 over sprite 7: tx 4 ty 4 = index 4, palette 9"},
      {127, 44, 0x4210, "sprite 6 transparent, sprite 7 tx 3 = index 1"},
      {128, 44, 0x7BDE, "sprite 7 tx 4 = index 2"},
      {0, 72, 0x0886, "planar half: empty (0, 9)"},
      {0, 75, 0x021E, "planar half: square (0, 10) in palette 3"},
      {64, 80, 0x781E, "planar screen 2: row 9 vflip, tx 2 ty 5 = index 3"},
      {64, 112, 0x021E, "line below the window: square (8, 14)"},
      {159, 111, 0x781E, "last line of the window: row 13 vflip, tx 1 ty 6 = index 3"},
      {220, 100, 0x4210, "sprite 8 at X 220: tx 0 = index 1"},
      {223, 104, 0x4000, "sprite 8 last visible pixel: tx 3 ty 4 = index 3"},
      {10, 140, 0x0010, "sprite 9 vflip: ty 7 tx 0 = index 3, palette 9"},
      {14, 143, 0x4200, "sprite 9 on the last line: ty 4 tx 4 = index 4"},
      {100, 90, 0x03DE, "sprite 10 hflip tx 7 transparent: screen 2 tx 6 ty 4 = index 4"},
      {101, 90, 0x7BDE, "sprite 10 hflip: tx 6 = index 2"},
      {16, 1, 0x7A00, "sprite 11 at Y 250 does not reach line 1"},
  });
  EXPECT_EQ(FrameTool::Hash(frame), 0x6880189f29e5a2e9ull);
}

// vidmono.ws. Shades 0-7 are 0, 2, 4, 6, 8, 10, 12, 15, so under the grey
// scheme shade number n gives C0..C7 = 7BDE 6B5A 5AD6 4A52 39CE 294A 18C6
// 0000. Palettes (entries -> colours): 0 = 1 2 3 4 -> C1 C2 C3 C4;
// 2 = 0 5 6 7 -> C0 C5 C6 C7; 4 = 7 5 6 4; 8 = 6 7 5 3 -> C6 C7 C5 C3;
// 12 = 0 1 2 0 -> -, C1 C2 C0. Background: shade-table entry 7 -> C7.
// Screen 1 stripes: index = x & 3. Quad rows 0-3 = 1 1 1 1 2 2 2 0,
// rows 4-7 = 3 3 3 3 0 0 0 1.
TEST_F(Cartridge, MonoPicture) {
  std::string path = std::string(ZEB_CARTRIDGE_DIR) + "/vidmono.ws";
  std::vector<uint16_t> frame = FrameTool::Run(path.c_str(), kFrames);
  ASSERT_FALSE(frame.empty());
  EXPECT_EQ(ws_color_mode, 0);
  check(frame, {
      {0, 5, 0x7BDE, "screen 2 palette 2 index 0, no window: opaque C0"},
      {60, 5, 0x6B5A, "screen 2 palette 6 index 0 transparent: screen 1 palette 0 index 0, C1"},
      {61, 5, 0x5AD6, "screen 1 palette 0 index 1: C2"},
      {112, 5, 0x0000, "quad tx 0 ty 5 = index 3: C7"},
      {116, 2, 0x18C6, "quad tx 4 ty 2 = index 2: C6"},
      {119, 2, 0x7BDE, "quad index 0 in palette 2: opaque C0"},
      {116, 6, 0x7BDE, "quad tx 4 ty 6 = index 0: opaque C0"},
      {119, 6, 0x294A, "quad tx 7 ty 6 = index 1: C5"},
      {0, 80, 0x7BDE, "window: screen 2 palette 2 index 0 opaque inside the window too, C0"},
      {116, 80, 0x0000, "outside the window: screen 1 palette 4 index 0 transparent, background C7"},
      {117, 80, 0x294A, "screen 1 palette 4 index 1: C5"},
      {118, 80, 0x18C6, "screen 1 palette 4 index 2: C6"},
      {38, 20, 0x7BDE, "sprite 0 left of the sprite window: screen 2 C0"},
      {40, 20, 0x294A, "sprite 0 tx 4 = index 2, palette 8: C5"},
      {43, 20, 0x18C6, "sprite 0 tx 7 = index 0, drawn in palette 8: C6"},
      {44, 20, 0x7BDE, "past sprite 0: screen 2 C0"},
      {60, 20, 0x6B5A, "sprite 1 hflip tx 7 = index 0, transparent in palette 12: screen 1 C1"},
      {62, 20, 0x5AD6, "sprite 1 hflip tx 5 = index 2, palette 12: C2"},
      {67, 24, 0x7BDE, "sprite 1 hflip tx 0 ty 4 = index 3, palette 12: C0"},
      {36, 100, 0x7BDE, "sprite 2 left of the sprite window: screen 2 C0"},
      {40, 100, 0x18C6, "sprite 2 vflip tx 4 ty 7 = index 0, palette 8: C6"},
      {43, 100, 0x0000, "sprite 2 vflip tx 7 ty 7 = index 1: C7"},
      {40, 107, 0x294A, "sprite 2 vflip tx 4 ty 0 = index 2: C5"},
      {201, 30, 0x0000, "sprite 3 priority 0 under screen 2: quad tx 1 ty 6 = index 3, C7"},
      {201, 90, 0x6B5A, "sprite 4 stripes index 1, palette 12: C1"},
      {200, 90, 0x0000, "sprite 4 index 0 transparent, screen 1 transparent: background C7"},
      {202, 90, 0x5AD6, "sprite 4 index 2: C2"},
  });
  EXPECT_EQ(FrameTool::Hash(frame), 0xe19336600e27d8a5ull);
}

// The header's decision (AUTO) stays for 2; 0 and 1 override it, and
// the system port reports the machine that runs.
TEST_F(Cartridge, SetSystemChoosesTheMachine) {
  struct Case { const char* name; int selection; uint8_t color; uint8_t port_a0; };
  const Case cases[] = {{"vidcolor.wsc", 2, 1, 0x87}, {"vidcolor.wsc", 0, 0, 0x85},
                        {"vidmono.ws", 2, 0, 0x85}, {"vidmono.ws", 1, 1, 0x87}};
  for (const Case& c : cases) {
    std::string path = std::string(ZEB_CARTRIDGE_DIR) + "/" + c.name;
    ASSERT_EQ(ws_load_file(path.c_str(), WS_MODEL_AUTO), 1);
    ws_set_system(c.selection);
    ws_reset();
    EXPECT_EQ(ws_color_mode, c.color) << c.name << " " << c.selection;
    EXPECT_EQ(ws_port_read(0xA0), c.port_a0) << c.name << " " << c.selection;
  }
}

// The PNG a person looks at holds the frame: 5-bit channels widened to 8.
TEST_F(Cartridge, PngHoldsTheFrame) {
  std::vector<uint16_t> frame(WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT, 0);
  frame[0] = 0x7A00;                            // 30, 16, 0
  frame[WS_SCREEN_WIDTH * 143 + 223] = 0x03DE;  // 0, 30, 30
  ASSERT_TRUE(FrameTool::WritePng("frame.png", frame));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, "frame.png"));
  EXPECT_EQ(image.width, static_cast<png_uint_32>(WS_SCREEN_WIDTH));
  EXPECT_EQ(image.height, static_cast<png_uint_32>(WS_SCREEN_HEIGHT));
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  const size_t last = (WS_SCREEN_WIDTH * 143 + 223) * 3;
  EXPECT_EQ(std::vector<int>(rgb.begin(), rgb.begin() + 3), (std::vector<int>{247, 132, 0}));
  EXPECT_EQ(std::vector<int>(rgb.begin() + 3, rgb.begin() + 6), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(std::vector<int>(rgb.begin() + last, rgb.begin() + last + 3), (std::vector<int>{0, 247, 247}));
  EXPECT_FALSE(FrameTool::WritePng("no_such_dir/frame.png", frame));
}

TEST_F(Cartridge, MissingFileGivesNoFrame) {
  EXPECT_TRUE(FrameTool::Run("no_such_cartridge.wsc", 1).empty());
}

}  // namespace
