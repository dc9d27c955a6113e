/*
 * Plays a cartridge for the frames a CartDesc asks for and returns what did not hold as messages,
 * an empty list meaning a pass. cart_run loads the image, sets the buttons before each frame, then
 * hands the RAM, map and picture checks one shared fault list, so a failed check does not hide
 * later ones. CheckFrame also has a record mode that writes this run's hash and picture as the new
 * baselines. The RAM and pixel checks index directly and count on the ranges cart_desc_read has
 * enforced.
 */
#include "cart_runner.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "frame_tool.h"
#include "ws.h"
#include "ws_ports.h"

namespace {

constexpr int kMapColumns = 32;
constexpr uint32_t kMapBankSize = 0x800;
constexpr uint16_t kTileMask = 0x1FF;   // a map entry's tile number

std::string Hex(uint64_t v, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llx", digits, static_cast<unsigned long long>(v));
  return text;
}

bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

void CheckRam(const CartRamCheck& check, std::vector<std::string>* faults) {
  int wrong = 0;
  std::string first;
  for (size_t i = 0; i < check.bytes.size(); ++i) {
    const uint32_t address = check.address + static_cast<uint32_t>(i);
    const uint8_t got = ws_machine.memory.internal_ram[address];
    if (got == check.bytes[i]) continue;
    // One message covers the whole check: the first wrong byte in full, the rest as a count.
    if (wrong++ == 0) first = "ram " + Hex(address, 4) + " is " + Hex(got, 2) + ", expected " + Hex(check.bytes[i], 2);
  }
  if (wrong == 1) faults->push_back(first);
  if (wrong > 1) faults->push_back(first + " (and " + std::to_string(wrong - 1) + " more bytes from " +
                                   Hex(check.address, 4) + " differ)");
}

// Maps are 32 x 32 entries of two bytes at (port 0x07 nibble) x 2 KiB.
void CheckText(const CartTextCheck& check, std::vector<std::string>* faults) {
  const uint8_t bases = ws_machine.io.ports[WS_PORT_MAP_BASE];
  // A port value of 0x31 puts screen 1 at 1 x 0x800 = 0x0800 and screen 2 at 3 x 0x800 = 0x1800.
  const uint32_t map = (check.screen == 1 ? bases & 0x0F : bases >> 4) * kMapBankSize;
  std::string found;
  bool same = true;
  for (size_t i = 0; i < check.text.size(); ++i) {
    // Row 2, column 5 is entry 2 x 32 + 5 = 69, which lies 138 bytes into the map.
    const uint32_t entry = map + (static_cast<uint32_t>(check.row) * kMapColumns + check.column + i) * 2;
    const uint8_t* ram = ws_machine.memory.internal_ram;
    // The low byte comes first in memory; the mask drops the entry's other bits, so only the tile
    // number is compared.
    const uint16_t tile = (ram[entry & 0xFFFF] | ram[(entry + 1) & 0xFFFF] << 8) & kTileMask;
    same = same && tile == static_cast<uint8_t>(check.text[i]);
    found += (tile >= 0x20 && tile < 0x7F) ? static_cast<char>(tile) : '?';
  }
  if (!same)
    faults->push_back("screen " + std::to_string(check.screen) + " row " + std::to_string(check.row) +
                      " column " + std::to_string(check.column) + " reads \"" + found + "\", expected \"" +
                      check.text + "\" (? = a tile that is no character)");
}

void CheckPixels(const CartDesc& desc, const std::vector<uint16_t>& frame, std::vector<std::string>* faults) {
  for (const CartPixelCheck& p : desc.pixels) {
    const uint16_t got = frame[p.y * WS_SCREEN_WIDTH + p.x];
    if (got != p.rgb555)
      faults->push_back("pixel " + std::to_string(p.x) + ", " + std::to_string(p.y) + " is " + Hex(got, 4) +
                        ", expected " + Hex(p.rgb555, 4));
  }
}

std::string Trim(const std::string& text) {
  // A carriage return counts as a blank, so section and key names still match in a file with CRLF
  // line ends.
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Gives the hash line of test.ini's [frame] section the new value.
bool RecordHash(const std::string& ini_path, uint64_t hash) {
  std::string text;
  if (!ReadFile(ini_path, &text)) return false;
  std::istringstream in(text);
  std::string out, line, section;
  bool done = false;
  while (std::getline(in, line)) {
    const std::string trimmed = Trim(line);
    const size_t equals = line.find('=');
    if (!trimmed.empty() && trimmed.front() == '[') {
      section = trimmed;
    } else if (!done && section == "[frame]" && equals != std::string::npos &&
               Trim(line.substr(0, equals)) == "hash") {
      // Text up to the equals sign stays and all after it is replaced. Hex writes 16 digits, the
      // longest number cart_desc_read accepts.
      line = line.substr(0, equals + 1) + " " + Hex(hash, 16);
      done = true;
    }
    out += line + "\n";
  }
  // Without a hash line in [frame] nothing is written and the file stays as it was.
  return done && WriteFile(ini_path, out);
}

void CheckFrame(const CartDesc& desc, const CartRun& run, const std::vector<uint16_t>& frame,
                std::vector<std::string>* faults) {
  const uint64_t hash = FrameTool::Hash(frame);
  if (desc.has_hash) {
    // A recording run stores the new hash instead of comparing it, and only if test.ini already
    // has a hash key.
    if (run.record && !RecordHash(run.folder + "/test.ini", hash))
      faults->push_back("cannot record the hash in " + run.folder + "/test.ini");
    else if (!run.record && hash != desc.hash)
      faults->push_back("frame hash is " + Hex(hash, 16) + ", expected " + Hex(desc.hash, 16));
  }
  if (desc.png.empty()) return;
  const std::string baseline = run.folder + "/" + desc.png;
  // After recording, the picture is read back and compared like any other, so a PNG that does not
  // return the same pixels is still a fault.
  if (run.record && !FrameTool::WritePng(baseline.c_str(), frame)) {
    faults->push_back("cannot write " + baseline);
    return;
  }
  const std::vector<uint16_t> expected = FrameTool::ReadPng(baseline.c_str());
  if (expected.empty()) {
    faults->push_back("cannot read the baseline " + baseline + " (ZEB_RECORD_BASELINES=1 writes it)");
    return;
  }
  int wrong = 0, first = -1;
  for (size_t i = 0; i < frame.size(); ++i) {
    if (frame[i] == expected[i]) continue;
    if (first < 0) first = static_cast<int>(i);
    ++wrong;
  }
  if (wrong == 0) return;
  const std::string actual = run.output_dir + "/" + desc.png;
  // A failed write here adds no fault; the message just leaves out the path.
  const bool kept = FrameTool::WritePng(actual.c_str(), frame);
  // Index 500 on the 224-pixel-wide screen is 500 % 224 = 52 across and 500 / 224 = 2 down.
  faults->push_back(std::to_string(wrong) + " pixels differ from " + baseline + ", the first at " +
                    std::to_string(first % WS_SCREEN_WIDTH) + ", " + std::to_string(first / WS_SCREEN_WIDTH) +
                    ": " + Hex(frame[first], 4) + " instead of " + Hex(expected[first], 4) +
                    (kept ? "; this run's picture is " + actual : std::string()));
}

}  // namespace

bool cart_read_desc_file(const std::string& folder, CartDesc* desc, std::string* error) {
  std::string text;
  if (!ReadFile(folder + "/test.ini", &text)) {
    *error = "cannot read " + folder + "/test.ini";
    return false;
  }
  if (cart_desc_read(text, desc, error)) return true;
  *error = folder + "/test.ini " + *error;
  return false;
}

std::vector<std::string> cart_run(const CartDesc& desc, const CartRun& run) {
  // Without a running machine there is nothing to check, so this is the only message.
  if (!ws_load_file(run.image.c_str(), desc.model)) return {"the machine does not start with " + run.image};
  ws_set_color_scheme(0);   // grey, as the checks of mono pictures assume
  for (int frame = 1; frame <= desc.frames; ++frame) {
    // Set every frame, so a button is released once its range ends; frames count from 1 as in
    // test.ini.
    ws_set_buttons(desc.ButtonsAt(frame));
    ws_run_frame(1);
  }
  std::vector<std::string> faults;
  for (const CartRamCheck& check : desc.ram) CheckRam(check, &faults);
  for (const CartTextCheck& check : desc.text) CheckText(check, &faults);
  const uint16_t* fb = ws_frame_buffer();
  const std::vector<uint16_t> frame(fb, fb + WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT);
  CheckPixels(desc, frame, &faults);
  CheckFrame(desc, run, frame, &faults);
  // Sound checks will sit here, after the picture.
  return faults;
}
