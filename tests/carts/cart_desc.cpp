/*
 * Turns the text of a test.ini into a CartDesc, or into a message about the first fault.
 * cart_desc_read hands inih the text through Feed; inih calls Handle for each key, and Read passes
 * it to the function for its section, which checks the value and stores it. Those functions return
 * an empty string for success and the message otherwise. Reader carries the position, the line
 * count and the first fault between Feed and Handle. Rules that span sections are checked once the
 * whole text is read.
 */
#include "cart_desc.h"

#include <ini.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxFrames = 60 * 75;   // a minute of console time

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Decimal, or hexadecimal after 0x; the whole text must be the number.
bool Number(const std::string& text, uint64_t max, uint64_t* out) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty()) return false;
  for (char c : digits) {
    // strtoull would take a sign or leading blanks and stop quietly at a stray letter, so each
    // character is checked first.
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
      return false;
  }
  // Sixteen hexadecimal digits fill 64 bits exactly and sixteen decimal ones stay below that, so
  // strtoull cannot overflow. Leading zeros count towards the sixteen.
  if (digits.size() > 16) return false;
  const uint64_t v = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  if (v > max) return false;
  *out = v;
  return true;
}

// Words split at blanks, commas and plus signs.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (c == ' ' || c == '\t' || c == ',' || c == '+') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// A list of exactly `count` numbers no larger than `max`.
bool Numbers(const std::string& text, size_t count, uint64_t max, std::vector<uint64_t>* out) {
  std::vector<std::string> words = Words(text);
  if (words.size() != count) return false;
  out->clear();
  for (const std::string& w : words) {
    uint64_t v;
    if (!Number(w, max, &v)) return false;
    out->push_back(v);
  }
  return true;
}

// "N" or "N-M" (inclusive), blanks allowed around the dash.
bool Range(std::string text, uint64_t max, uint64_t* first, uint64_t* last) {
  for (size_t blank; (blank = text.find_first_of(" \t")) != std::string::npos;) text.erase(blank, 1);
  const size_t dash = text.find('-');
  if (dash == std::string::npos) {
    if (!Number(text, max, first)) return false;
    *last = *first;
    return true;
  }
  // 5-3 fails the final comparison, -5 has an empty first number, and 3-5-7 leaves 5-7 as the
  // second, which is not a number.
  return Number(text.substr(0, dash), max, first) && Number(text.substr(dash + 1), max, last) &&
         *first <= *last;
}

// Text in double quotes keeps its outer blanks; without quotes it is as read.
std::string Unquote(const std::string& text) {
  // The length test keeps a lone quote from serving as both ends.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

std::string ReadRun(CartDesc* desc, const std::string& name, const std::string& value) {
  if (name == "model") {
    const std::string m = Upper(value);
    if (m == "MONO") desc->model = WS_MODEL_MONO;
    else if (m == "COLOUR" || m == "COLOR") desc->model = WS_MODEL_COLOR;
    else if (m == "AUTO") desc->model = WS_MODEL_AUTO;
    else return "model is mono, colour or auto, not '" + value + "'";
    return {};
  }
  if (name == "frames") {
    uint64_t v;
    // Zero is refused because cart_desc_read takes frames == 0 to mean that the key was missing.
    if (!Number(value, kMaxFrames, &v) || v == 0)
      return "frames is a number from 1 to " + std::to_string(kMaxFrames);
    desc->frames = static_cast<int>(v);
    return {};
  }
  return "[run] has model and frames, not '" + name + "'";
}

std::string ReadButtons(CartDesc* desc, const std::string& name, const std::string& value) {
  static const char* const kNames[] = {"X1", "X2", "X3", "X4", "A", "B", "START", "Y1", "Y2", "Y3", "Y4"};
  // The index of a name becomes its bit in the mask, so the order of the names matters as much as
  // their count.
  static_assert(sizeof kNames / sizeof kNames[0] == WS_BUTTON_COUNT, "one name per button");
  CartButtons b;
  uint64_t first, last;
  if (!Range(name, kMaxFrames, &first, &last) || first == 0)
    return "a [buttons] key is a frame or frames, like 3 or 3-5, counted from 1";
  b.first = static_cast<int>(first);
  b.last = static_cast<int>(last);
  for (const std::string& w : Words(Upper(value))) {
    int i = 0;
    while (i < WS_BUTTON_COUNT && w != kNames[i]) ++i;
    if (i == WS_BUTTON_COUNT) return "no button '" + w + "' (X1-X4, Y1-Y4, A, B, START)";
    // X1+A sets bits 0 and 4, a mask of 0x11.
    b.mask |= 1u << i;
  }
  if (b.mask == 0) return "name the buttons held";
  desc->buttons.push_back(b);
  return {};
}

std::string ReadRam(CartDesc* desc, const std::string& name, const std::string& value) {
  CartRamCheck check;
  uint64_t first, last;
  if (!Range(name, 0xFFFF, &first, &last))
    return "a [ram] key is an address or a range, like 0x0200 or 0x0200-0x020F";
  check.address = static_cast<uint32_t>(first);
  const std::string text = Unquote(value);
  // Unquote shortens the text only when it removed quotes, so a changed size means characters
  // rather than a list of numbers.
  if (text.size() != value.size()) {
    check.bytes.assign(text.begin(), text.end());
  } else {
    for (const std::string& w : Words(value)) {
      uint64_t v;
      if (!Number(w, 0xFF, &v)) return "'" + w + "' is not a byte";
      check.bytes.push_back(static_cast<uint8_t>(v));
    }
  }
  const uint64_t length = last - first + 1;
  if (check.bytes.empty()) return "no bytes given";
  // With a single address the bytes themselves set the length: three bytes at 0x0200 cover 0x0200
  // to 0x0202.
  if (first != last) {
    // A range holds one byte throughout, or exactly the bytes given.
    if (check.bytes.size() == 1) check.bytes.assign(length, check.bytes[0]);
    if (check.bytes.size() != length) return "the range is longer or shorter than the bytes";
  }
  // One byte at 0xFFFF makes exactly 0x10000 and passes; a second would run over. CheckRam indexes
  // the RAM without a test of its own and relies on this.
  if (first + check.bytes.size() > 0x10000) return "the bytes run past 0xFFFF";
  desc->ram.push_back(check);
  return {};
}

std::string ReadText(CartDesc* desc, const std::string& name, const std::string& value) {
  std::vector<uint64_t> n;
  // The limit of 31 bounds all three numbers at once; the screen is then narrowed to 1 or 2. n is
  // read only after Numbers has confirmed three entries.
  if (!Numbers(name, 3, 31, &n) || n[0] < 1 || n[0] > 2)
    return "a [text] key is screen, row, column, like 2, 1, 0 (screen 1 or 2, row and column 0-31)";
  CartTextCheck check;
  check.screen = static_cast<int>(n[0]);
  check.row = static_cast<int>(n[1]);
  check.column = static_cast<int>(n[2]);
  check.text = Unquote(value);
  if (check.text.empty()) return "no text given";
  // Four characters at column 28 reach column 31 and fit; at 29 they would not.
  if (check.column + check.text.size() > 32) return "the text runs past column 31";
  desc->text.push_back(check);
  return {};
}

std::string ReadPixel(CartDesc* desc, const std::string& name, const std::string& value) {
  std::vector<uint64_t> n;
  uint64_t colour;
  if (!Numbers(name, 2, 255, &n) || n[0] >= WS_SCREEN_WIDTH || n[1] >= WS_SCREEN_HEIGHT)
    return "a [pixels] key is x, y on the 224 x 144 screen";
  if (!Number(value, 0x7FFF, &colour)) return "a pixel is an RGB555 value, like 0x7A00";
  desc->pixels.push_back({static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<uint16_t>(colour)});
  return {};
}

std::string ReadFrame(CartDesc* desc, const std::string& name, const std::string& value) {
  if (name == "png") {
    // The runner appends this name to the test folder and to the output folder, so it must be a
    // bare name, not a path.
    if (value.empty() || value.find('/') != std::string::npos)
      return "png is a file name in the test's folder";
    desc->png = value;
    return {};
  }
  if (name == "hash") {
    if (!Number(value, UINT64_MAX, &desc->hash) || value.size() < 3)
      return "hash is a 64-bit value in hexadecimal, like 0x6880189f29e5a2e9";
    desc->has_hash = true;
    return {};
  }
  return "[frame] has png and hash, not '" + name + "'";
}

std::string Read(CartDesc* desc, const std::string& section, const std::string& name,
                 const std::string& value) {
  if (section == "run") return ReadRun(desc, name, value);
  if (section == "buttons") return ReadButtons(desc, name, value);
  if (section == "ram") return ReadRam(desc, name, value);
  if (section == "text") return ReadText(desc, name, value);
  if (section == "pixels") return ReadPixel(desc, name, value);
  if (section == "frame") return ReadFrame(desc, name, value);
  if (section == "audio") return "sound checks are not read yet";
  if (section.empty()) return "'" + name + "' comes before any section";
  return "no section [" + section + "] (run, buttons, ram, text, pixels, frame)";
}

// inih reads line by line through Feed, so the reader knows the line each
// value came from and can tell its own first fault from one of inih's.
struct Reader {
  CartDesc* desc;
  const char* next;   // the rest of the text
  int line = 0;
  int error_line = 0;
  std::string error;
};

char* Feed(char* out, int size, void* user) {
  Reader* r = static_cast<Reader*>(user);
  if (*r->next == '\0') return nullptr;
  int n = 0;
  while (n < size - 1 && r->next[n] != '\0' && r->next[n] != '\n') ++n;
  // A newline is taken only if it and the terminator both fit. With size 5, "ab" and its newline
  // go out whole, while "abcd" fills the buffer and its newline comes with the next call.
  const bool newline = n < size - 1 && r->next[n] == '\n';
  std::memcpy(out, r->next, static_cast<size_t>(n));
  out[n] = newline ? '\n' : '\0';
  if (newline) out[n + 1] = '\0';
  r->next += n + (newline ? 1 : 0);
  ++r->line;
  return out;
}

int Handle(void* user, const char* section, const char* name, const char* value) {
  Reader* r = static_cast<Reader*>(user);
  std::string error = Read(r->desc, section, name, value);
  if (error.empty()) return 1;
  // inih may go on after a fault and reports the first bad line, so only the first message is
  // kept.
  if (r->error.empty()) {
    r->error = error;
    r->error_line = r->line;
  }
  return 0;
}

}  // namespace

uint32_t CartDesc::ButtonsAt(int frame) const {
  uint32_t mask = 0;
  for (const CartButtons& b : buttons) {
    // Overlapping ranges add up: with A on 1-5 and X1 on 3, frame 3 gives 0x11 and frame 4 only
    // A's 0x10.
    if (frame >= b.first && frame <= b.last) mask |= b.mask;
  }
  return mask;
}

bool cart_desc_read(const std::string& text, CartDesc* desc, std::string* error) {
  *desc = CartDesc{};
  Reader reader{desc, text.c_str(), 0, 0, {}};
  const int line = ini_parse_stream(Feed, &reader, Handle, &reader);
  if (line != 0) {
    const bool ours = line == reader.error_line;
    *error = "line " + std::to_string(line) + ": " +
             (ours ? reader.error : std::string("not a [section], a key = value or a comment"));
    return false;
  }
  if (desc->frames == 0) {
    *error = "[run] frames is missing";
    return false;
  }
  // This waits until the end because [buttons] may stand before [run]. A range may end past the
  // last frame, but one that starts there would never be pressed.
  for (const CartButtons& b : desc->buttons) {
    if (b.first > desc->frames) {
      *error = "[buttons] frame " + std::to_string(b.first) + " comes after the last frame";
      return false;
    }
  }
  // A test without checks would pass whatever the cartridge did.
  if (desc->ram.empty() && desc->text.empty() && desc->pixels.empty() && desc->png.empty() && !desc->has_hash) {
    *error = "nothing to check: add [ram], [text], [pixels] or [frame]";
    return false;
  }
  return true;
}
