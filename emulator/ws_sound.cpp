// Sound unit: the four channels step on the 3.072 MHz clock, the mixer
// takes one sample every 128 cycles. Channel registers are read straight
// from the ports; the unit is brought up to the CPU's cycle before each
// access to them, so a write acts from its own cycle on.
#include "ws_sound.h"

#include <cstring>

#include "ws_bus.h"
#include "ws_log.h"
#include "ws_ports.h"
#include "ws_state.h"

namespace {

WsSoundState& unit = ws_machine.sound;

// Ports of the unit beyond the common names.
constexpr uint8_t kHyperLeft = WS_PORT_HYPERVOICE;       // 16-bit output samples
constexpr uint8_t kHyperRight = WS_PORT_HYPERVOICE + 2;
constexpr uint8_t kHyperInputOld = WS_PORT_HYPERVOICE + 4;
constexpr uint8_t kHyperInput = WS_PORT_HYPERVOICE + 5;
constexpr uint8_t kHyperCtrl = WS_PORT_HYPERVOICE + 6;
constexpr uint8_t kHyperChannels = WS_PORT_HYPERVOICE + 7;
constexpr uint8_t kVoiceSample = WS_PORT_SND_VOLUME + 1;  // channel 2's volume port in voice mode
constexpr uint8_t kSoundTest = 0x95;
constexpr uint8_t kRightSum = 0x96;
constexpr uint8_t kLeftSum = 0x98;
constexpr uint8_t kBothSum = 0x9A;

}  // namespace

namespace {

int s_speaker = 0;
int16_t s_buffer[2 * WS_SOUND_BUFFER_FRAMES];
uint32_t s_buffered = 0;

// Noise tap per mode of port 0x8E bits 0-2.
constexpr uint8_t kNoiseTap[8] = {14, 10, 13, 4, 8, 6, 9, 11};
// Sound DMA ticks, in cycles, per rate code of port 0x52 (4, 6, 12, 24 kHz).
constexpr uint32_t kDmaPeriod[4] = {768, 512, 256, 128};
// Hyper Voice output divider per rate code of port 0x6A bits 4-6.
constexpr uint8_t kHyperDivider[8] = {1, 2, 3, 4, 5, 6, 8, 12};

uint32_t frequency(int channel) {
    return (uint32_t(ws_ports[WS_PORT_SND_FREQ + 1 + 2 * channel] & 0x07) << 8) | ws_ports[WS_PORT_SND_FREQ + 2 * channel];
}

uint32_t dma_source() {
    return (uint32_t(ws_ports[WS_PORT_SDMA_SRC + 2] & 0x0F) << 16) | (uint32_t(ws_ports[WS_PORT_SDMA_SRC + 1]) << 8) | ws_ports[WS_PORT_SDMA_SRC];
}
uint32_t dma_length() {
    return (uint32_t(ws_ports[WS_PORT_SDMA_LEN + 2] & 0x0F) << 16) | (uint32_t(ws_ports[WS_PORT_SDMA_LEN + 1]) << 8) | ws_ports[WS_PORT_SDMA_LEN];
}
void set_dma_source(uint32_t v) {
    ws_ports[WS_PORT_SDMA_SRC] = uint8_t(v);
    ws_ports[WS_PORT_SDMA_SRC + 1] = uint8_t(v >> 8);
    ws_ports[WS_PORT_SDMA_SRC + 2] = uint8_t((ws_ports[WS_PORT_SDMA_SRC + 2] & 0xF0) | ((v >> 16) & 0x0F));
}
void set_dma_length(uint32_t v) {
    ws_ports[WS_PORT_SDMA_LEN] = uint8_t(v);
    ws_ports[WS_PORT_SDMA_LEN + 1] = uint8_t(v >> 8);
    ws_ports[WS_PORT_SDMA_LEN + 2] = uint8_t((ws_ports[WS_PORT_SDMA_LEN + 2] & 0xF0) | ((v >> 16) & 0x0F));
}

void put_word(uint8_t port, uint32_t v) {
    ws_ports[port] = uint8_t(v);
    ws_ports[port + 1] = uint8_t(v >> 8);
}

void step_noise(uint32_t steps) {
    const uint32_t tap = kNoiseTap[ws_ports[WS_PORT_SND_NOISE] & 7];
    uint32_t r = unit.noise_lfsr;
    for (uint32_t i = 0; i < steps; ++i) {
        const uint32_t fb = ~((r >> tap) ^ (r >> 7)) & 1;
        r = ((r << 1) | fb) & 0x7FFF;
    }
    unit.noise_lfsr = uint16_t(r);
}

// Which bit of the register is heard is not known; the newest one is used.
int noise_sample() { return (unit.noise_lfsr & 1) ? 15 : 0; }

// Port 0x94 per side: 3 full, 2 half, 0 off. Value 1 is undocumented and
// taken as off.
int voice_level(uint8_t sample, uint32_t volume) {
    if (volume == 3) return sample;
    if (volume == 2) return sample >> 1;
    return 0;
}

// The speaker's 8-bit value: clipped rather than wrapped, which nobody has
// settled on hardware.
int speaker_limit(int value) { return value > 255 ? 255 : value; }

// An input byte of Hyper Voice as a 16-bit sample. The conversion per
// format is a best guess: unsigned is centred, mode 1 negated, mode 3
// ignores the volume shift.
int32_t hyper_convert(uint8_t in) {
    const uint32_t shift = ws_ports[kHyperCtrl] & 3;
    switch ((ws_ports[kHyperCtrl] >> 2) & 3) {
        case 0: return ((int32_t(in) - 128) * 256) >> shift;
        case 1: return -(((int32_t(in) - 128) * 256) >> shift);
        case 2: return (int32_t(int8_t(in)) * 256) >> shift;
        default: return int32_t(int8_t(in)) * 256;
    }
}

void hyper_input(uint8_t in) {
    const uint32_t v = uint32_t(hyper_convert(in)) & 0xFFFF;
    switch ((ws_ports[kHyperChannels] >> 5) & 3) {
        case 0:
            put_word(unit.hyper_next_right ? kHyperRight : kHyperLeft, v);
            unit.hyper_next_right ^= 1;
            break;
        case 1: put_word(kHyperLeft, v); break;
        case 2: put_word(kHyperRight, v); break;
        default:
            put_word(kHyperLeft, v);
            put_word(kHyperRight, v);
            break;
    }
}

void dma_deliver(uint8_t value) {
    if (ws_ports[WS_PORT_SDMA_CTRL] & 0x10)
        hyper_input(value);
    else
        ws_ports[kVoiceSample] = value;
}

// One tick of the sound DMA. Reads go through the memory map, so every
// 20-bit source reads what the bus answers there.
void dma_tick() {
    const uint8_t control = ws_ports[WS_PORT_SDMA_CTRL];
    if (control & 0x04) {
        dma_deliver(0);
        return;
    }
    uint32_t length = dma_length();
    if (length == 0) {
        ws_ports[WS_PORT_SDMA_CTRL] = uint8_t(control & 0x7F);
        return;
    }
    uint32_t source = dma_source();
    const uint8_t value = ws_mem_read8(source);
    source = (control & 0x40 ? source - 1 : source + 1) & 0xFFFFF;
    --length;
    set_dma_source(source);
    set_dma_length(length);
    dma_deliver(value);
    if (length != 0) return;
    if (control & 0x08) {
        set_dma_source(unit.dma_source_start);
        set_dma_length(unit.dma_length_start);
    } else {
        ws_ports[WS_PORT_SDMA_CTRL] = uint8_t(control & 0x7F);
    }
}

void sweep_step(uint32_t cycles) {
    const uint32_t period = (ws_ports[kSoundTest] & 0x02) ? 1 : ((ws_ports[WS_PORT_SND_SWEEP_TIME] & 0x1F) + 1u) * 8192u;
    unit.sweep_cycles += cycles;
    if (unit.sweep_cycles < period) return;
    const uint32_t n = unit.sweep_cycles / period;
    unit.sweep_cycles -= n * period;
    const uint32_t f = (frequency(2) + n * uint32_t(int32_t(int8_t(ws_ports[WS_PORT_SND_SWEEP_STEP])))) & 0x7FF;
    ws_ports[WS_PORT_SND_FREQ + 4] = uint8_t(f);
    ws_ports[WS_PORT_SND_FREQ + 5] = uint8_t(f >> 8);
}

int wave_sample(int channel) {
    const uint32_t pos = unit.position[channel];
    const uint32_t at = (uint32_t(ws_ports[WS_PORT_SND_WAVE_BASE]) * 64 + uint32_t(channel) * 16 + (pos >> 1)) & 0xFFFF;
    return (ws_internal_ram[at] >> ((pos & 1) * 4)) & 0x0F;
}

// One-pole high-pass near 2 Hz: the mixer's sums are all positive. The
// output is kept with 16 more bits, or its rounding would hold it off zero.
int16_t remove_dc(int side, int32_t in) {
    const int64_t fine = int64_t(in - unit.dc_in[side]) * 65536 + ((unit.dc_out[side] * 65503) >> 16);
    unit.dc_in[side] = in;
    unit.dc_out[side] = fine;
    const int64_t out = (fine + 0x8000) >> 16;
    return int16_t(out > 32767 ? 32767 : out < -32768 ? -32768 : out);
}

int32_t clip16(int32_t v) { return v > 32767 ? 32767 : v < -32768 ? -32768 : v; }

// The steps in a span of two periods or more; `count` keeps the
// remainder. Out of line: spans are mostly shorter.
[[gnu::noinline]] uint32_t many_steps(uint32_t& count, uint32_t period) {
    const uint32_t steps = count / period;
    count -= steps * period;
    return steps;
}

// One channel's counter over `cycles`; a counter only carries its
// remainder, so a span split anywhere steps as the whole would.
inline void step_channel(int c, uint8_t control, uint32_t cycles) {
    const uint32_t period = 2048 - frequency(c);
    uint32_t count = unit.counter[c] + cycles;
    uint32_t steps;
    if (__builtin_expect(count < 2 * period, 1)) {
        // No step or one: which one follows the tone's pitch, not a
        // pattern a branch predictor learns, so it is worked out without
        // a branch.
        steps = count >= period;
        count -= period & (0u - steps);
    } else {
        steps = many_steps(count, period);
    }
    unit.position[c] = uint8_t((unit.position[c] + steps) & 31);
    if (c == 3 && steps && (control & 0x80) && (ws_ports[WS_PORT_SND_NOISE] & 0x10)) step_noise(steps);
    unit.counter[c] = count;
}

// Part of a 128-cycle slot, up to a port access inside it. Out of line:
// most spans end a slot, and `run` stays small enough to inline.
[[gnu::noinline]] void advance(uint32_t cycles) {
    const uint8_t control = ws_ports[WS_PORT_SND_CTRL];
    if ((control & 0x44) == 0x44) sweep_step(cycles);
    for (int c = 0; c < 4; ++c)
        if (control & (1u << c)) step_channel(c, control, cycles);
}

void store_sample(int16_t l, int16_t r) {
    if (s_buffered < WS_SOUND_BUFFER_FRAMES) {
        s_buffer[2 * s_buffered] = l;
        s_buffer[2 * s_buffered + 1] = r;
        ++s_buffered;
    }
}

// Nothing plays (no channel, voice, sound DMA or Hyper Voice) and the
// high-pass has settled at zero: the slot's sample is zero, and only the
// mixer's sums and the Hyper Voice divider move. Most games spend long
// stretches like this.
bool silent(uint8_t control) {
    return (control & 0x2F) == 0 && !(ws_color_mode && ((ws_ports[WS_PORT_SDMA_CTRL] | ws_ports[kHyperCtrl]) & 0x80)) &&
           (unit.hyper_out[0] | unit.hyper_out[1]) == 0 && (unit.dc_in[0] | unit.dc_in[1]) == 0 &&
           (unit.dc_out[0] | unit.dc_out[1]) == 0;
}

void finish_silent_sample() {
    put_word(kRightSum, 0);
    put_word(kLeftSum, 0);
    put_word(kBothSum, 0);
    if (ws_color_mode && ++unit.hyper_samples >= kHyperDivider[(ws_ports[kHyperCtrl] >> 4) & 7])
        unit.hyper_samples = 0;
    store_sample(0, 0);
}

// The rest of a 128-cycle slot (`cycles` of it) and the sample that ends
// it: the sound DMA's tick, the sweep, the channels, then the mix.
void finish_sample(uint32_t cycles) {
    const uint8_t control = ws_ports[WS_PORT_SND_CTRL];
    if (silent(control)) {
        finish_silent_sample();
        return;
    }
    if (ws_color_mode && (ws_ports[WS_PORT_SDMA_CTRL] & 0x80)) {
        unit.dma_cycles += WS_SOUND_CYCLES_PER_SAMPLE;
        const uint32_t period = kDmaPeriod[ws_ports[WS_PORT_SDMA_CTRL] & 3];
        if (unit.dma_cycles >= period) {
            unit.dma_cycles -= period;
            dma_tick();
        }
    }
    if ((control & 0x44) == 0x44) sweep_step(cycles);

    int32_t left = 0, right = 0;
    for (int c = 0; c < 4; ++c) {
        if (!(control & (1u << c))) continue;
        step_channel(c, control, cycles);
        if (c == 1 && (control & 0x20)) continue;
        const int s = (c == 3 && (control & 0x80)) ? noise_sample() : wave_sample(c);
        const uint8_t volume = ws_ports[WS_PORT_SND_VOLUME + c];
        left += s * (volume >> 4);
        right += s * (volume & 0x0F);
    }
    if (control & 0x20) {
        left += voice_level(ws_ports[kVoiceSample], (ws_ports[WS_PORT_SND_VOICE_VOL] >> 2) & 3);
        right += voice_level(ws_ports[kVoiceSample], ws_ports[WS_PORT_SND_VOICE_VOL] & 3);
    }
    put_word(kRightSum, uint32_t(right));
    put_word(kLeftSum, uint32_t(left));
    put_word(kBothSum, uint32_t(left + right));

    if (ws_color_mode && ++unit.hyper_samples >= kHyperDivider[(ws_ports[kHyperCtrl] >> 4) & 7]) {
        unit.hyper_samples = 0;
        const bool on = (ws_ports[kHyperCtrl] & 0x80) != 0;
        unit.hyper_out[0] = on ? int16_t(ws_ports[kHyperLeft] | ws_ports[kHyperLeft + 1] << 8) : 0;
        unit.hyper_out[1] = on ? int16_t(ws_ports[kHyperRight] | ws_ports[kHyperRight + 1] << 8) : 0;
    }

    const uint8_t output = ws_ports[WS_PORT_SND_OUTPUT];
    int32_t out_left = 0, out_right = 0;
    if (!s_speaker && (output & 0x08)) {
        out_left = clip16((left << 5) + unit.hyper_out[0]);
        out_right = clip16((right << 5) + unit.hyper_out[1]);
    } else if (output & 0x01) {
        out_left = out_right = speaker_limit((left + right) >> ((output >> 1) & 3)) << 7;
    }
    const int16_t l = remove_dc(0, out_left);
    const int16_t r = remove_dc(1, out_right);
    store_sample(l, r);
}

// `cycles` more of the clock, a sample at the end of each 128-cycle slot.
void run(uint32_t cycles) {
    const uint32_t left = WS_SOUND_CYCLES_PER_SAMPLE - unit.sample_cycles;
    if (cycles < left) {
        advance(cycles);
        unit.sample_cycles += cycles;
        return;
    }
    finish_sample(left);
    cycles -= left;
    for (; cycles >= WS_SOUND_CYCLES_PER_SAMPLE; cycles -= WS_SOUND_CYCLES_PER_SAMPLE)
        finish_sample(WS_SOUND_CYCLES_PER_SAMPLE);
    if (cycles) advance(cycles);
    unit.sample_cycles = cycles;
}

}  // namespace

void ws_sound_init() {
    ws_log("audio: using audio library\n");
    ws_sound_reset();
}

void ws_sound_reset() {
    unit = WsSoundState{};
    unit.wave_base = -1;
    s_buffered = 0;
}

void ws_sound_clamp_record() {
    unit.sample_cycles %= WS_SOUND_CYCLES_PER_SAMPLE;
    constexpr uint32_t kFurthest = WS_SOUND_CYCLES_PER_LINE + WS_SOUND_CYCLES_PER_SAMPLE - 1;  // as ws_sound_sync
    if (unit.line_cycles > kFurthest) unit.line_cycles = kFurthest;
    for (int c = 0; c < 4; ++c) {
        unit.counter[c] &= 2047;  // below the longest period
        unit.position[c] &= 31;
    }
    unit.noise_lfsr &= 0x7FFF;
    unit.hyper_next_right &= 1;
    // The blocker's state stays far inside these while it runs; outside
    // them its arithmetic would overflow.
    constexpr int64_t kOutLimit = int64_t(1) << 45;
    for (int side = 0; side < 2; ++side) {
        unit.dc_in[side] = clip16(unit.dc_in[side]);
        if (unit.dc_out[side] > kOutLimit) unit.dc_out[side] = kOutLimit;
        if (unit.dc_out[side] < -kOutLimit) unit.dc_out[side] = -kOutLimit;
    }
}

bool ws_sound_owns_port(uint8_t p) {
    return (p >= WS_PORT_SDMA_SRC && p <= WS_PORT_SDMA_CTRL) || (p >= kHyperLeft && p <= kHyperChannels) ||
           (p >= WS_PORT_SND_FREQ && p <= kBothSum + 1);
}

void ws_sound_port_write(uint8_t port, uint8_t value) {
    const uint8_t old = ws_ports[port];
    ws_ports[port] = value;
    switch (port) {
        case WS_PORT_SDMA_SRC:
        case WS_PORT_SDMA_SRC + 1:
        case WS_PORT_SDMA_SRC + 2: unit.dma_source_start = dma_source(); break;
        case WS_PORT_SDMA_LEN:
        case WS_PORT_SDMA_LEN + 1:
        case WS_PORT_SDMA_LEN + 2: unit.dma_length_start = dma_length(); break;
        // A start with nothing to send ends at once.
        case WS_PORT_SDMA_CTRL:
            if ((value & 0x80) && dma_length() == 0)
                ws_ports[port] = uint8_t(value & 0x7F);
            else if (value & 0x80)
                unit.dma_cycles = 0;
            break;
        case kHyperInputOld:
        case kHyperInput:
            if (ws_color_mode) hyper_input(value);
            break;
        case kHyperChannels:
            if (value & 0x10) unit.hyper_next_right = 0;
            break;
        case WS_PORT_SND_SWEEP_TIME: unit.sweep_cycles = 0; break;
        case WS_PORT_SND_NOISE:
            if (value & 0x08) unit.noise_lfsr = 0;
            break;
        case WS_PORT_SND_WAVE_BASE: unit.wave_base = int32_t(value) * 64; break;
        // Read-only: the noise register (read from the unit) and the
        // mixer's sums.
        case WS_PORT_SND_RANDOM:
        case WS_PORT_SND_RANDOM + 1:
        case kRightSum:
        case kRightSum + 1:
        case kLeftSum:
        case kLeftSum + 1:
        case kBothSum:
        case kBothSum + 1: ws_ports[port] = old; break;
        default: break;
    }
}

// Only bits 6-15 of the distance are compared: with no base set (-1) the
// area is offsets 0-62 plus 0xFFFF.
void ws_sound_ram_write(uint32_t offset, uint8_t value) {
    if (((offset - uint32_t(unit.wave_base)) & 0xFFC0) == 0) ws_internal_ram[offset & 0xFFFF] = value;
}

uint16_t ws_sound_noise_state() { return unit.noise_lfsr; }

void ws_sound_run(uint32_t cycles) { run(cycles); }

// An access inside the line's last instruction may lie past the line's
// end: the unit runs ahead into the next line, though never past its first
// sample, which belongs to the next frame when this line ends one.
void ws_sound_sync(uint32_t cycle) {
    constexpr uint32_t kFurthest = WS_SOUND_CYCLES_PER_LINE + WS_SOUND_CYCLES_PER_SAMPLE - 1;
    if (cycle > kFurthest) cycle = kFurthest;
    if (cycle <= unit.line_cycles) return;
    run(cycle - unit.line_cycles);
    unit.line_cycles = cycle;
}

void ws_sound_end_line() {
    if (unit.line_cycles < WS_SOUND_CYCLES_PER_LINE) {
        run(WS_SOUND_CYCLES_PER_LINE - unit.line_cycles);
        unit.line_cycles = WS_SOUND_CYCLES_PER_LINE;
    }
    unit.line_cycles -= WS_SOUND_CYCLES_PER_LINE;
}

void ws_sound_use_speaker(int speaker) { s_speaker = speaker != 0; }

uint8_t ws_sound_output_port() { return uint8_t((ws_ports[WS_PORT_SND_OUTPUT] & 0x0F) | (s_speaker ? 0x00 : 0x80)); }

void ws_sound_hand_over(void (*audio)(void* user, const int16_t* stereo, uint32_t frames), void* user) {
    if (audio && s_buffered) audio(user, s_buffer, s_buffered);
    s_buffered = 0;
}

uint32_t ws_sound_take(int16_t* out, uint32_t max_frames) {
    const uint32_t n = max_frames < s_buffered ? max_frames : s_buffered;
    if (n == 0) return 0;
    std::memcpy(out, s_buffer, size_t(n) * 2 * sizeof(int16_t));
    std::memmove(s_buffer, s_buffer + 2 * n, size_t(s_buffered - n) * 2 * sizeof(int16_t));
    s_buffered -= n;
    return n;
}
