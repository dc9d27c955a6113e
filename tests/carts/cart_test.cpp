// Every folder under tests/carts is one case of CartFolder.Passes. The
// other tests here show that the description is read strictly and that
// each kind of check can fail and can be recorded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cart_runner.h"
#include "cart_desc.h"
#include "frame_tool.h"
#include "ws.h"

namespace {

// One row per cartridge test. The name labels the test case and is the key that Folder() searches
// for; the folder is where test.ini is read from, and the image is the cartridge to run. It stays
// a plain aggregate so that rows can be written as braced lists.
struct CartFolderInfo {
  const char* name;
  const char* folder;
  const char* image;
};

// gtest finds this overload by argument-dependent lookup, so it must stay in the same namespace as
// CartFolderInfo. Without it a failing case would print the struct as raw bytes, which here are
// only pointer values.
void PrintTo(const CartFolderInfo& info, std::ostream* os) { *os << info.folder; }

// The included text is the initialiser itself, so each entry has to give name, folder and image in
// the order of the struct's fields.
const CartFolderInfo kFolders[] = {
#include "cart_list.inc"
};

// ZEB_RECORD_BASELINES=1 rewrites each test's png and hash from this run.
bool Recording() {
  // getenv gives null for an unset variable, which must be tested before the string is built. Only
  // the exact value 1 turns recording on; 0, true or an empty value leave the baselines alone.
  const char* v = std::getenv("ZEB_RECORD_BASELINES");
  return v && std::string(v) == "1";
}

class CartFolder : public ::testing::TestWithParam<CartFolderInfo> {};

TEST_P(CartFolder, Passes) {
  const CartFolderInfo& info = GetParam();
  CartDesc desc;
  std::string error;
  // Fatal, because a description that could not be read must not reach cart_run.
  ASSERT_TRUE(cart_read_desc_file(info.folder, &desc, &error)) << error;
  const CartRun run{info.folder, info.image, ZEB_CART_OUTPUT_DIR, Recording()};
  // ADD_FAILURE does not stop the test, so one run lists all the faults of a cartridge.
  for (const std::string& fault : cart_run(desc, run)) ADD_FAILURE() << info.name << ": " << fault;
  if (run.record) std::printf("%s: baselines recorded in %s\n", info.name, info.folder);
}

// The empty first argument leaves out the instantiation prefix, and the lambda replaces gtest's
// running index, giving CartFolder.Passes/name. gtest demands that these names be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, CartFolder, ::testing::ValuesIn(kFolders),
                         [](const ::testing::TestParamInfo<CartFolderInfo>& p) { return std::string(p.param.name); });

// A fatal ASSERT cannot be used in a function that returns a value, so an unknown name records a
// failure and yields an empty row. That row is static because the caller receives a reference to
// it.
const CartFolderInfo& Folder(const std::string& name) {
  for (const CartFolderInfo& f : kFolders) {
    if (name == f.name) return f;
  }
  static const CartFolderInfo none{"", "", ""};
  ADD_FAILURE() << "no test folder " << name;
  return none;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(CartDescReader, ReadsEveryKindOfLine) {
  const char* text =
      "; comment\n"
      "[run]\nmodel = Colour\nframes = 12\n"
      "[buttons]\n3 - 5 = A + x2\n4 = START\n"
      "[ram]\n0x10 = 1 0x02 3\n0x20-0x23 = 0xEE\n0x30-0x31 = 7 8\n0x40 = \" HI \"\n"
      "[text]\n1, 31, 30 = OK\n"
      "[pixels]\n223,143 = 0x7FFF\n"
      "[frame]\npng = shot.png\nhash = 0x00000000000000FF\n";
  CartDesc desc;
  std::string error;
  ASSERT_TRUE(cart_desc_read(text, &desc, &error)) << error;
  EXPECT_EQ(desc.model, WS_MODEL_COLOR);
  EXPECT_EQ(desc.frames, 12);
  // Frames 2 and 6 lie just outside "3 - 5", while 3 lies on its edge: both tell whether the range
  // includes its ends.
  EXPECT_EQ(desc.ButtonsAt(2), 0u);
  EXPECT_EQ(desc.ButtonsAt(3), (1u << WS_BUTTON_A) | (1u << WS_BUTTON_X2));
  // Frame 4 is covered by two lines, and their buttons are joined rather than the later line
  // replacing the earlier one.
  EXPECT_EQ(desc.ButtonsAt(4), (1u << WS_BUTTON_A) | (1u << WS_BUTTON_X2) | (1u << WS_BUTTON_START));
  EXPECT_EQ(desc.ButtonsAt(6), 0u);
  ASSERT_EQ(desc.ram.size(), 4u);
  EXPECT_EQ(desc.ram[0].address, 0x10u);
  EXPECT_EQ(desc.ram[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
  // A single byte on a range fills it: 0x20-0x23 holds four addresses, hence four times 0xEE.
  // Several bytes must match the range's length, as 7 8 does on 0x30-0x31.
  EXPECT_EQ(desc.ram[1].bytes, (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(desc.ram[2].bytes, (std::vector<uint8_t>{7, 8}));
  // The quotes keep the outer spaces, which would otherwise be lost to trimming.
  EXPECT_EQ(desc.ram[3].bytes, (std::vector<uint8_t>{' ', 'H', 'I', ' '}));
  ASSERT_EQ(desc.text.size(), 1u);
  EXPECT_EQ(desc.text[0].screen, 1);
  EXPECT_EQ(desc.text[0].row, 31);
  EXPECT_EQ(desc.text[0].column, 30);
  EXPECT_EQ(desc.text[0].text, "OK");
  ASSERT_EQ(desc.pixels.size(), 1u);
  EXPECT_EQ(desc.pixels[0].x, 223);
  EXPECT_EQ(desc.pixels[0].rgb555, 0x7FFF);
  EXPECT_EQ(desc.png, "shot.png");
  EXPECT_TRUE(desc.has_hash);
  EXPECT_EQ(desc.hash, 0xFFu);
}

// A mistake in a description names its line instead of passing unnoticed.
TEST(CartDescReader, RefusesWhatItCannotRead) {
  const std::string run = "[run]\nframes = 2\n";
  // A valid check, added so that a row fails for its own mistake and not for having nothing to
  // check.
  const std::string check = "[ram]\n0 = 0\n";
  struct Case {
    std::string text;
    const char* says;
  };
  const Case cases[] = {
      {run, "nothing to check"},
      {check, "frames is missing"},
      {"[run]\nframes = 0\n" + check, "line 2: frames is a number"},
      {"[run]\nframes = 010x\n" + check, "line 2: frames"},
      {"[run]\nmodel = swancrystal\n" + run + check, "line 2: model is mono"},
      {"[run]\nspeed = 2\n" + check, "line 2: [run] has model and frames"},
      {run + "this line has no value\n" + check, "line 3: not a [section]"},
      {"frames = 2\n" + check, "line 1: 'frames' comes before any section"},
      {run + "[buttons]\n0 = A\n" + check, "line 4: a [buttons] key"},
      {run + "[buttons]\n5-3 = A\n" + check, "line 4: a [buttons] key"},
      {run + "[buttons]\n1 = Y5\n" + check, "line 4: no button 'Y5'"},
      {run + "[buttons]\n3 = A\n" + check, "frame 3 comes after the last frame"},
      {run + "[ram]\n0x10000 = 1\n", "line 4: a [ram] key"},
      {run + "[ram]\n0x10 = 0x100\n", "line 4: '0x100' is not a byte"},
      {run + "[ram]\n0x10-0x12 = 1 2\n", "line 4: the range is longer or shorter"},
      {run + "[ram]\n0xFFFF = 1 2\n", "line 4: the bytes run past"},
      {run + "[text]\n3, 0, 0 = A\n", "line 4: a [text] key"},
      {run + "[text]\n1, 0, 30 = ABC\n", "line 4: the text runs past"},
      {run + "[pixels]\n224, 0 = 0\n", "line 4: a [pixels] key"},
      {run + "[pixels]\n0, 0 = 0x8000\n", "line 4: a pixel is an RGB555"},
      {run + "[frame]\npng = ../up.png\n", "line 4: png is a file name"},
      {run + "[frame]\nhash = 12\n", "line 4: hash is a 64-bit"},
      {run + "[audio]\nhash = 0x1\n", "line 4: sound checks are not read yet"},
      {run + "[video]\nx = 1\n", "line 4: no section [video]"},
      // The first fault is told, whoever found it.
      {run + "bad line\n[ram]\n0x10000 = 1\n", "line 3: not a [section]"},
      {run + "[ram]\n0x10000 = 1\nbad line\n", "line 4: a [ram] key"},
  };
  for (const Case& c : cases) {
    CartDesc desc;
    std::string error;
    EXPECT_FALSE(cart_desc_read(c.text, &desc, &error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << "gave: " << error;
  }
}

// A scratch copy of a test folder, removed afterwards.
class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zeb_carts_XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs the string's writable buffer,
    // and pattern holds the real folder name only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Takes the same path as a real test folder, through a test.ini on disk. A reading error comes
  // back as the only fault, so callers see it in the list they compare.
  std::vector<std::string> Run(const std::string& ini, const char* cart, bool record) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the reader opens it.
    std::ofstream(dir_ / "test.ini") << ini;
    CartDesc desc;
    std::string error;
    if (!cart_read_desc_file(dir_.string(), &desc, &error)) return {error};
    return cart_run(desc, CartRun{dir_.string(), Folder(cart).image, dir_.string(), record});
  }

  std::filesystem::path dir_;
};

// Wrong expectations on the hello cartridge: each check reports its own
// fault, with what it found.
TEST_F(ScratchFolder, EachCheckReportsWhatItFound) {
  const std::vector<std::string> faults = Run(
      "[run]\nmodel = mono\nframes = 3\n"
      "[ram]\n0x0200 = 0x38\n0x0210-0x021F = 0xA4\n"
      "[text]\n2, 2, 3 = HELLO WORLD\n"
      "[pixels]\n25, 16 = 0x7BDE\n"
      "[frame]\nhash = 0x1\npng = missing.png\n",
      "hello", false);
  // Only the beginnings are listed, in the order the faults are reported. A range gives one fault:
  // 0x0210-0x021F is 16 bytes, so the first is shown and the other 15 are counted.
  const char* const expected[] = {
      "ram 0x0200 is 0x37, expected 0x38",
      "ram 0x0210 is 0xa5, expected 0xa4 (and 15 more bytes from 0x0210 differ)",
      "screen 2 row 2 column 3 reads \"HELLO WONDE\", expected \"HELLO WORLD\"",
      "pixel 25, 16 is 0x0000, expected 0x7bde",
      "frame hash is 0x",
      "cannot read the baseline",
  };
  // Fatal, since the loop below indexes expected by the number of faults.
  ASSERT_EQ(faults.size(), sizeof expected / sizeof expected[0]) << ::testing::PrintToString(faults);
  for (size_t i = 0; i < faults.size(); ++i)
    EXPECT_EQ(faults[i].rfind(expected[i], 0), 0u) << faults[i];
}

// Recording writes the picture and the hash line; the next plain run then
// passes, and a changed picture is kept beside the report.
TEST_F(ScratchFolder, RecordsBaselinesThenHoldsToThem) {
  // The hash stands once in a comment and once indented with a trailing comment, so the rewrite
  // has to pick the right line and keep its indent.
  const std::string ini =
      "[run]\nframes = 3\n[frame]\n; hash = 0x1 before\n  hash = 0x1 ; old\npng = shot.png\n";
  EXPECT_EQ(Run(ini, "hello", true), std::vector<std::string>{});
  const std::string recorded = ReadText(dir_ / "test.ini");
  EXPECT_EQ(recorded.find("0x1 ; old"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("  hash = 0x"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("; hash = 0x1 before\n"), std::string::npos) << "a comment stays";
  ASSERT_TRUE(std::filesystem::exists(dir_ / "shot.png"));

  CartDesc desc;
  std::string error;
  // Read again because test.ini now holds the recorded hash in place of 0x1.
  ASSERT_TRUE(cart_read_desc_file(dir_.string(), &desc, &error)) << error;
  EXPECT_EQ(cart_run(desc, CartRun{dir_.string(), Folder("hello").image, dir_.string(), false}),
            std::vector<std::string>{});

  // Another cartridge against those baselines: both differ, and the
  // differing picture is written where the report says.
  const std::filesystem::path out = dir_ / "out";
  // A folder of its own, so that the differing picture does not land on the baseline shot.png in
  // dir_.
  std::filesystem::create_directory(out);
  const std::vector<std::string> faults =
      cart_run(desc, CartRun{dir_.string(), Folder("buttons").image, out.string(), false});
  ASSERT_EQ(faults.size(), 2u) << ::testing::PrintToString(faults);
  EXPECT_EQ(faults[0].rfind("frame hash is", 0), 0u) << faults[0];
  EXPECT_NE(faults[1].find("pixels differ from"), std::string::npos) << faults[1];
  EXPECT_FALSE(FrameTool::ReadPng((out / "shot.png").c_str()).empty());
}

}  // namespace
