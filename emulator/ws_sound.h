// Sound unit: four wave channels (voice, sweep, noise), the Color sound DMA
// and Hyper Voice, mixed at 24,000 stereo samples per second.
#pragma once
#include <cstdint>

constexpr uint32_t WS_SOUND_RATE = 24000;
constexpr uint32_t WS_SOUND_CYCLES_PER_SAMPLE = 128;
constexpr uint32_t WS_SOUND_CYCLES_PER_LINE = 256;

// Everything the unit keeps between samples; plain data.
struct WsSoundState {
    int32_t wave_base;           // RAM offset of the 64-byte wave area, -1 when none was set
    uint32_t counter[4];         // cycles since each channel's last step
    uint8_t position[4];         // sample 0-31 of each channel's wave
    uint16_t lfsr;               // channel 4's 15-bit noise register
    uint32_t sweep_cycles;       // cycles since channel 3's last sweep step
    uint32_t sample_cycles;      // cycles toward the next output sample
    // Colour sound DMA: tick divider and the values last written to the ports.
    uint32_t dma_cycles;
    uint32_t dma_source_start;
    uint32_t dma_length_start;
    // Hyper Voice: the side the next input goes to and the output divider.
    uint8_t hyper_next_right;
    uint8_t hyper_samples;
    int16_t hyper_out[2];        // what the headphones hear now, left and right
    // The DC blocker on the way out, per side.
    int32_t dc_in[2];
    int64_t dc_out[2];           // 1/65536 steps
};

extern WsSoundState ws_sound;
extern int32_t& ws_wave_base;

void ws_sound_init();
void ws_sound_reset();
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

// Output the host hears: the headphone mix (stereo, Hyper Voice) by
// default, or the console's speaker (mono) when `speaker` is set.
void ws_sound_use_speaker(int speaker);
// Moves up to `max_frames` mixed stereo frames (left, right) into `out`
// and returns how many. Frames nobody takes are kept up to
// WS_SOUND_BUFFER_FRAMES; after that the newest are dropped.
constexpr uint32_t WS_SOUND_BUFFER_FRAMES = 16384;
uint32_t ws_sound_take(int16_t* out, uint32_t max_frames);
uint32_t ws_sound_pending();
