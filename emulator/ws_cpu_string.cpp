// String instructions and the two repeat prefixes.
#include <cstddef>
#include <cstring>

#include "ws_cpu_core.h"

namespace {

enum StringOp { kIns, kOuts, kMovs, kCmps, kStos, kLods, kScas };

template <bool W>
constexpr int step_size() {
  return W ? 2 : 1;
}

inline void advance(int reg, int size) {
  ws_cpu.regs.w[reg] = uint16_t(ws_cpu.regs.w[reg] + (ws_cpu.dir_flag ? -size : size));
}

inline uint32_t source() { return ws_cpu_data_base() + ws_cpu.regs.w[WS_SI]; }
inline uint32_t destination() { return ws_cpu_seg_base(WS_ES) + ws_cpu.regs.w[WS_DI]; }

template <bool W>
inline uint32_t read_at(uint32_t address) {
  return W ? ws_cpu_read16(address) : ws_cpu_mem_read8(address);
}

template <bool W>
inline void write_at(uint32_t address, uint32_t v) {
  if (W) ws_cpu_write16(address, uint16_t(v));
  else ws_mem_write8(address, uint8_t(v));
}

// One step of a string instruction, without its cost.
template <StringOp OP, bool W>
inline void string_step() {
  switch (OP) {
    case kIns: {
      ws_cpu_settle_window();
      uint32_t port = ws_cpu.regs.w[WS_DX];
      uint8_t lo = ws_port_read(port);
      if (W) {
        uint8_t hi = ws_port_read(port + 1);
        ws_mem_write8(destination(), lo);
        // The high byte wraps inside the segment.
        ws_mem_write8(ws_cpu_seg_base(WS_ES) + uint16_t(ws_cpu.regs.w[WS_DI] + 1), hi);
      } else {
        ws_mem_write8(destination(), lo);
      }
      advance(WS_DI, step_size<W>());
      ws_cpu_close_code_view();
      break;
    }
    case kOuts: {
      ws_cpu_settle_window();
      uint32_t port = ws_cpu.regs.w[WS_DX];
      ws_port_write(port, ws_cpu_mem_read8(source()));
      if (W)
        ws_port_write(port + 1,
                      ws_cpu_mem_read8(ws_cpu_data_base() + uint16_t(ws_cpu.regs.w[WS_SI] + 1)));
      advance(WS_SI, step_size<W>());
      ws_cpu_close_code_view();  // a bank port changes the pages
      break;
    }
    case kMovs:
      write_at<W>(destination(), read_at<W>(source()));
      advance(WS_SI, step_size<W>());
      advance(WS_DI, step_size<W>());
      break;
    case kCmps: {
      uint32_t d = read_at<W>(source());
      ws_cpu_alu<W, WS_CMP>(d, read_at<W>(destination()));
      advance(WS_SI, step_size<W>());
      advance(WS_DI, step_size<W>());
      break;
    }
    case kStos:
      write_at<W>(destination(), W ? ws_cpu.regs.w[WS_AX] : ws_cpu.regs.b[0]);
      advance(WS_DI, step_size<W>());
      break;
    case kLods:
      if (W) ws_cpu.regs.w[WS_AX] = uint16_t(read_at<W>(source()));
      else ws_cpu.regs.b[0] = uint8_t(read_at<W>(source()));
      advance(WS_SI, step_size<W>());
      break;
    default:
      ws_cpu_alu<W, WS_CMP>(W ? ws_cpu.regs.w[WS_AX] : ws_cpu.regs.b[0], read_at<W>(destination()));
      advance(WS_DI, step_size<W>());
      break;
  }
}

constexpr int kStepCost[] = {5, 5, 5, 6, 3, 3, 4};  // by StringOp

// The index registers a string instruction moves.
template <StringOp OP>
inline void note_index_writes() {
  if (OP != kIns && OP != kStos && OP != kScas) ws_cpu_wrote(WS_SI);
  if (OP != kOuts && OP != kLods) ws_cpu_wrote(WS_DI);
}

template <StringOp OP, bool W>
void single() {
  string_step<OP, W>();
  note_index_writes<OP>();
  ws_cpu_cycles -= kStepCost[OP];
}

enum RepKind { kRepne, kRep };

// REP and REPNE cost the same: 5 to set up, then this much per iteration.
constexpr int kRepSetupCost = 5;
constexpr int kRepStepCost[] = {6, 6, 7, 10, 6, 6, 9};  // by StringOp

template <StringOp OP>
constexpr bool ends_early() {
  return OP == kCmps || OP == kScas;
}

template <RepKind KIND>
inline bool end_condition() {
  return KIND == kRepne ? ws_cpu_zf() : !ws_cpu_zf();
}

// ---- repeated moves, stores, compares and scans inside plain pages ---------
// The elements from an index register on that lie in one page, none split
// by the page edge, before the 16-bit index wraps: they are consecutive
// bytes of host memory. Zero past the pages.
template <bool W>
uint32_t elements_in_page(uint32_t address, uint16_t index) {
  constexpr uint32_t kSize = W ? 2 : 1;
  const uint32_t in_page = address & WS_PAGE_MASK;
  if (address >= (WS_PAGE_COUNT << WS_PAGE_SHIFT) || in_page + kSize - 1 > WS_PAGE_MASK) return 0;
  if (ws_cpu.dir_flag) return (in_page < index ? in_page : index) / kSize + 1;
  const uint32_t page_room = WS_PAGE_MASK - (kSize - 1) - in_page, index_room = 0xFFFFu - index;
  return (page_room < index_room ? page_room : index_room) / kSize + 1;
}

// Plain memory a CPU read takes from, with the read's wait; null otherwise.
template <bool W>
const uint8_t* read_page(uint32_t address, int32_t* wait) {
  const uint32_t p = address >> WS_PAGE_SHIFT;
  *wait = 0;
  if (const uint8_t* page = ws_read_pages[p]) return page;
  if (const uint8_t* page = ws_wait_pages[p]) *wait = ws_read_waits[W][p];
  return ws_wait_pages[p];
}

template <StringOp OP>
constexpr bool reads_source() {
  return OP == kMovs || OP == kCmps;
}

enum PagedRun { kNoPages, kRanOut, kStopped };

// The iterations whose accesses all stay in plain pages, each exactly as
// string_step and the loop in repeat would do it: same cost (an odd word
// address costs its cycle, slow ROM its wait), same budget test.
template <RepKind KIND, StringOp OP, bool W>
PagedRun paged_run(uint16_t* n, uint16_t first_prefix) {
  constexpr int32_t kSize = W ? 2 : 1;
  const uint32_t src = source(), dst = destination();
  uint32_t count = *n;
  int32_t cost = kRepStepCost[OP];
  const uint8_t* from = nullptr;
  if (reads_source<OP>()) {
    const uint32_t room = elements_in_page<W>(src, ws_cpu.regs.w[WS_SI]);
    int32_t wait;
    if (room == 0 || !(from = read_page<W>(src, &wait))) return kNoPages;
    from += src & WS_PAGE_MASK;
    if (room < count) count = room;
    cost += wait + (W ? int32_t(src & 1) : 0);
  }
  const uint32_t room = elements_in_page<W>(dst, ws_cpu.regs.w[WS_DI]);
  if (room == 0) return kNoPages;
  if (room < count) count = room;
  uint8_t* to = nullptr;
  const uint8_t* against = nullptr;
  if (OP == kCmps || OP == kScas) {
    int32_t wait;
    if (!(against = read_page<W>(dst, &wait))) return kNoPages;
    against += dst & WS_PAGE_MASK;
    cost += wait;
  } else {
    if (dst >= (WS_PAGE_COUNT << WS_PAGE_SHIFT) || !(to = ws_write_pages[dst >> WS_PAGE_SHIFT])) return kNoPages;
    to += dst & WS_PAGE_MASK;
  }
  if (W) cost += int32_t(dst & 1);

  const ptrdiff_t step = ws_cpu.dir_flag ? -kSize : kSize;
  const uint16_t ax = W ? ws_cpu.regs.w[WS_AX] : ws_cpu.regs.b[0];
  int32_t cycles = ws_cpu_cycles;
  uint32_t done = 0;
  PagedRun result = kRanOut;
  // Compares test equality as they go; the flags are those of the last one,
  // set once when the run ends.
  uint16_t last_d = 0, last_s = 0;
  while (done < count) {
    const ptrdiff_t at = ptrdiff_t(done) * step;
    uint16_t a = 0, b = 0;
    if (reads_source<OP>()) std::memcpy(&a, from + at, kSize);
    if (OP == kMovs) std::memcpy(to + at, &a, kSize);
    else if (OP == kStos) std::memcpy(to + at, &ax, kSize);
    else {
      std::memcpy(&b, against + at, kSize);
      last_d = OP == kScas ? ax : a;
      last_s = b;
    }
    cycles -= cost;
    ++done;
    if (ends_early<OP>() && (KIND == kRepne ? last_d == last_s : last_d != last_s)) {
      result = kStopped;
      break;
    }
    if (cycles < 0 && done != *n) {
      ws_cpu.ip = first_prefix;
      ws_cpu.rep_resumed = 1;
      result = kStopped;
      break;
    }
  }
  ws_cpu_cycles = cycles;
  if (ends_early<OP>() && done) ws_cpu_alu<W, WS_CMP>(last_d, last_s);
  const uint16_t moved = uint16_t(ptrdiff_t(done) * step);
  if (reads_source<OP>()) ws_cpu.regs.w[WS_SI] = uint16_t(ws_cpu.regs.w[WS_SI] + moved);
  ws_cpu.regs.w[WS_DI] = uint16_t(ws_cpu.regs.w[WS_DI] + moved);
  *n = uint16_t(*n - done);
  return result;
}

template <StringOp OP>
constexpr bool runs_in_pages() {
  return OP == kMovs || OP == kStos || OP == kCmps || OP == kScas;
}

// At least one iteration per start, then the budget is tested between
// iterations: when it runs out, IP goes back to the instruction's first
// prefix and the next run goes on with the remaining count. An interrupt
// taken there returns to the whole instruction.
template <RepKind KIND, StringOp OP, bool W>
void repeat(uint16_t first_prefix) {
  ws_cpu_settle_window();  // the budget test below sees the whole count
  uint16_t n = ws_cpu.regs.w[WS_CX];
  if (!ws_cpu.rep_resumed) ws_cpu_cycles -= kRepSetupCost;
  ws_cpu.rep_resumed = 0;
  while (n != 0) {
    if (runs_in_pages<OP>()) {
      const PagedRun run = paged_run<KIND, OP, W>(&n, first_prefix);
      if (run == kStopped) break;
      if (run == kRanOut) continue;
    }
    string_step<OP, W>();
    ws_cpu_cycles -= kRepStepCost[OP];
    --n;
    if (ends_early<OP>() && end_condition<KIND>()) break;
    if (ws_cpu_cycles < 0 && n != 0) {
      ws_cpu.ip = first_prefix;
      ws_cpu.rep_resumed = 1;
      break;
    }
  }
  if (n != ws_cpu.regs.w[WS_CX]) note_index_writes<OP>();
  ws_cpu.regs.w[WS_CX] = n;
}

template <RepKind KIND>
void repeat_by_opcode(uint8_t op, uint16_t first_prefix) {
  switch (op) {
    case 0x6C: return repeat<KIND, kIns, false>(first_prefix);
    case 0x6D: return repeat<KIND, kIns, true>(first_prefix);
    case 0x6E: return repeat<KIND, kOuts, false>(first_prefix);
    case 0x6F: return repeat<KIND, kOuts, true>(first_prefix);
    case 0xA4: return repeat<KIND, kMovs, false>(first_prefix);
    case 0xA5: return repeat<KIND, kMovs, true>(first_prefix);
    case 0xA6: return repeat<KIND, kCmps, false>(first_prefix);
    case 0xA7: return repeat<KIND, kCmps, true>(first_prefix);
    case 0xAA: return repeat<KIND, kStos, false>(first_prefix);
    case 0xAB: return repeat<KIND, kStos, true>(first_prefix);
    case 0xAC: return repeat<KIND, kLods, false>(first_prefix);
    case 0xAD: return repeat<KIND, kLods, true>(first_prefix);
    case 0xAE: return repeat<KIND, kScas, false>(first_prefix);
    default: return repeat<KIND, kScas, true>(first_prefix);
  }
}

inline bool is_string_opcode(uint8_t op) {
  return (op >= 0x6C && op <= 0x6F) || (op >= 0xA4 && op <= 0xA7) || (op >= 0xAA && op <= 0xAF);
}

inline int segment_of_prefix(uint8_t op) {
  switch (op) {
    case 0x26: return WS_ES;
    case 0x2E: return WS_CS;
    case 0x36: return WS_SS;
    case 0x3E: return WS_DS;
    default: return -1;
  }
}

// Segment prefixes after the repeat prefix, any number of them, belong to
// the repeated instruction; the last one is in force. A chain longer than
// the prefix cap is cut the same way: the rest starts the next step.
template <RepKind KIND>
void repeat_prefix() {
  if (!ws_cpu_enter_prefix()) return;
  // Each prefix around this one is a byte and a level of nesting.
  const uint16_t first_prefix = uint16_t(ws_cpu.ip - ws_cpu_prefix_depth);
  uint8_t op = ws_cpu_fetch8();
  int overrides = 0;
  for (int seg; (seg = segment_of_prefix(op)) >= 0 && overrides < kWsCpuMaxPrefixDepth; ++overrides) {
    ws_cpu_seg_prefix = 1;
    ws_cpu_prefix_base = ws_cpu_seg_base(seg);
    op = ws_cpu_fetch8();
  }
  if (segment_of_prefix(op) >= 0) {
    ws_cpu.ip = uint16_t(ws_cpu.ip - 1);
  } else {
    if (overrides && !ws_cpu.rep_resumed) ws_cpu_cycles -= 2;
    if (is_string_opcode(op)) repeat_by_opcode<KIND>(op, first_prefix);
    else ws_cpu_op_table[op]();
  }
  ws_cpu_seg_prefix = 0;
  ws_cpu_leave_prefix();
}

}  // namespace

void ws_op_insb() { single<kIns, false>(); }
void ws_op_insw() { single<kIns, true>(); }
void ws_op_outsb() { single<kOuts, false>(); }
void ws_op_outsw() { single<kOuts, true>(); }
void ws_op_movsb() { single<kMovs, false>(); }
void ws_op_movsw() { single<kMovs, true>(); }
void ws_op_cmpsb() { single<kCmps, false>(); }
void ws_op_cmpsw() { single<kCmps, true>(); }
void ws_op_stosb() { single<kStos, false>(); }
void ws_op_stosw() { single<kStos, true>(); }
void ws_op_lodsb() { single<kLods, false>(); }
void ws_op_lodsw() { single<kLods, true>(); }
void ws_op_scasb() { single<kScas, false>(); }
void ws_op_scasw() { single<kScas, true>(); }

void ws_op_repne() { repeat_prefix<kRepne>(); }
void ws_op_rep() { repeat_prefix<kRep>(); }
