// Sound unit: four wave channels (voice, sweep, noise), the Color sound DMA
// and Hyper Voice, mixed at 24,000 stereo samples per second.
#pragma once
#include <cstdint>

constexpr uint32_t WS_SOUND_CYCLES_PER_SAMPLE = 128;
constexpr uint32_t WS_SOUND_CYCLES_PER_LINE = 256;
// Room for a few frames' samples between hand-overs (a frame is 318).
constexpr uint32_t WS_SOUND_BUFFER_FRAMES = 4096;

void ws_sound_init();
void ws_sound_reset();
// A loaded record's counters and positions within what running leaves in
// them, so none indexes or loops past its range.
void ws_sound_clamp_record();
// Ports 0x4A-0x52, 0x64-0x6B and 0x80-0x9B: the unit sees every write, the
// same value again included (it restarts the sweep, resets the noise, ...).
bool ws_sound_owns_port(uint8_t port);
void ws_sound_port_write(uint8_t port, uint8_t value);
void ws_sound_ram_write(uint32_t offset, uint8_t value);
// Channel 4's noise register as ports 0x92/0x93 read it.
uint16_t ws_sound_noise_state();

// Advances the unit by `cycles` of the 3.072 MHz clock, mixing a sample
// every 128 of them.
void ws_sound_run(uint32_t cycles);
// Brings the unit up to `cycle` of the current line (256 a line, whatever
// the CPU's budget) when it is behind it.
void ws_sound_sync(uint32_t cycle);
// The rest of the line: the next one starts where the unit stands past it.
void ws_sound_end_line();

// Output the host hears: the headphone mix (stereo, Hyper Voice) by
// default, or the console's speaker (mono) when `speaker` is set.
void ws_sound_use_speaker(int speaker);
// Port 0x91 as a program reads it: bit 7 is the headphone jack, connected
// unless the player chose the console's own speaker.
uint8_t ws_sound_output_port();
// The samples mixed since the last hand-over go to `audio` (none: they are
// dropped). ws_run_frame calls it with the frontend's audio callback.
void ws_sound_hand_over(void (*audio)(void* user, const int16_t* stereo, uint32_t frames), void* user);
// For tests: moves up to `max_frames` mixed frames (left, right) into
// `out` and returns how many.
uint32_t ws_sound_take(int16_t* out, uint32_t max_frames);
