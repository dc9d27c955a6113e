// Sound ports and the wave area of internal RAM.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "ws_internal.h"

namespace {

class SoundTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        install_image(make_image(64 * 1024), 0);
    }
};

// Bit 7 of 0x91 is the headphone jack, which the game cannot write: plugged
// in unless the player listens to the console's own speaker.
TEST_F(SoundTest, Port91Bit7IsTheHeadphoneJack) {
    EXPECT_EQ(ws_port_read(0x91), 0x80) << "as the boot ROM leaves it";
    for (int speaker : {0, 1}) {
        ws_set_audio_output(speaker);
        const uint8_t jack = speaker ? 0x00 : 0x80;
        ws_port_write(0x91, 0x01);
        EXPECT_EQ(ws_port_read(0x91), 0x01 | jack);
        ws_port_write(0x91, 0xFF);
        EXPECT_EQ(ws_port_read(0x91), 0x0F | jack);
        ws_port_write(0x91, 0x80);
        EXPECT_EQ(ws_port_read(0x91), jack);
    }
    ws_set_audio_output(0);
}

TEST_F(SoundTest, OtherSoundPortsReadBackTheirUsedBits) {
    struct Case {
        uint8_t port, reads;
    };
    // 0x4E and 0x51 are the Color's sound DMA: a mono console has none.
    const Case cases[] = {{0x4E, 0x90}, {0x51, 0x90}, {0x80, 0x5A}, {0x81, 0x02}, {0x8E, 0x12}, {0x90, 0x4A}, {0x94, 0x0A}};
    for (const Case& c : cases) {
        ws_port_write(c.port, 0x5A);
        EXPECT_EQ(ws_port_read(c.port), c.reads) << std::hex << int(c.port);
    }
}

TEST_F(SoundTest, WaveAreaFollowsPort8F) {
    ws_port_write(0x8F, 0x11);
    EXPECT_EQ(ws_wave_base, 0x440);
    struct Case {
        uint32_t offset;
        bool stored;
    };
    const Case cases[] = {{0x43F, false}, {0x440, true}, {0x47F, true}, {0x480, false}, {0xFFFF, false}};
    for (const Case& c : cases) {
        ws_internal_ram[c.offset] = 0;
        ws_sound_ram_write(c.offset, 0x77);
        EXPECT_EQ(ws_internal_ram[c.offset] == 0x77, c.stored) << std::hex << c.offset;
    }
}

TEST_F(SoundTest, WaveAreaAfterResetIsOffsets0To62AndFFFF) {
    struct Case {
        uint32_t offset;
        bool stored;
    };
    const Case cases[] = {{0x00, true}, {0x3E, true}, {0x3F, false}, {0x40, false}, {0xFFFE, false}, {0xFFFF, true}};
    for (const Case& c : cases) {
        ws_internal_ram[c.offset] = 0;
        ws_sound_ram_write(c.offset, 0x66);
        EXPECT_EQ(ws_internal_ram[c.offset] == 0x66, c.stored) << std::hex << c.offset;
    }
}

TEST_F(SoundTest, WritingResetValueTo8FSetsBase0) {
    ASSERT_EQ(ws_ports[0x8F], 0x00);
    EXPECT_EQ(ws_wave_base, -1);
    ws_port_write(0x8F, 0x00);
    EXPECT_EQ(ws_wave_base, 0);
    ws_port_write(0x8F, 0x01);
    ws_sound_reset();
    EXPECT_EQ(ws_wave_base, -1);
}

TEST_F(SoundTest, MonoWriteToFFFFIsKeptButReadsFF) {
    ws_mem_write8(0xFFFF, 0x3C);
    EXPECT_EQ(ws_internal_ram[0xFFFF], 0x3C);
    EXPECT_EQ(ws_mem_read8(0xFFFF), 0xFF);
}

// The register as the hardware notes describe it, for comparison.
uint16_t lfsr_step(uint16_t r, int tap) {
    const uint16_t fb = uint16_t(~((r >> tap) ^ (r >> 7)) & 1);
    return uint16_t(((r << 1) | fb) & 0x7FFF);
}

uint16_t port_word(uint8_t port) { return uint16_t(ws_port_read(port) | ws_port_read(port + 1) << 8); }

void out_word(uint8_t port, uint16_t value) {
    ws_port_write(port, uint8_t(value));
    ws_port_write(port + 1, uint8_t(value >> 8));
}

// f 1920 steps channel 4 once per 128-cycle sample.
void start_noise(uint8_t mode) {
    out_word(0x86, 1920);
    ws_port_write(0x8E, uint8_t(0x18 | mode));
    ws_port_write(0x90, 0x88);
}

TEST_F(SoundTest, NoiseRegisterReadsBackAndResetsOnEveryWrite) {
    start_noise(0);
    uint16_t expected = 0;
    for (int i = 0; i < 40; ++i) {
        ws_sound_run(128);
        expected = lfsr_step(expected, 14);
        ASSERT_EQ(port_word(0x92), expected) << i;
    }
    EXPECT_EQ(ws_sound_noise_state(), expected);
    ws_port_write(0x92, 0x00);
    EXPECT_EQ(port_word(0x92), expected) << "writes are ignored";
    ws_port_write(0x8E, 0x18);
    EXPECT_EQ(port_word(0x92), 0);
    ws_sound_run(128 * 5);
    ASSERT_NE(port_word(0x92), 0);
    ws_port_write(0x8E, 0x18);  // the same value again resets again
    EXPECT_EQ(port_word(0x92), 0);
    ws_port_write(0x90, 0x08);  // noise mode off: the register holds
    ws_sound_run(128 * 5);
    EXPECT_EQ(port_word(0x92), 0);
}

TEST_F(SoundTest, NoiseSequenceLengthPerTapMode) {
    const uint32_t lengths[8] = {32767, 1953, 254, 217, 73, 63, 42, 28};
    for (uint8_t mode = 0; mode < 8; ++mode) {
        start_noise(mode);
        ws_sound_run(128 * 100);  // past any lead-in
        const uint16_t mark = ws_sound_noise_state();
        uint32_t steps = 0;
        do {
            ws_sound_run(128);
            ++steps;
        } while (ws_sound_noise_state() != mark && steps < 40000);
        EXPECT_EQ(steps, lengths[mode]) << "mode " << int(mode);
    }
}

TEST_F(SoundTest, SweepStepsChannel3AndRestartsOnEveryWriteTo8D) {
    struct Case {
        uint16_t from;
        uint8_t amount;
        uint8_t time;
        uint32_t cycles;
        uint16_t reads;
    };
    const Case cases[] = {
        {0x100, 0x01, 0, 8192 - 128, 0x100}, {0x100, 0x01, 0, 8192, 0x101},     {0x100, 0xFE, 0, 8192 * 3, 0x0FA},
        {0x7FF, 0x01, 0, 8192, 0x000},       {0x100, 0x05, 3, 8192 * 4, 0x105}, {0x100, 0x05, 3, 8192 * 4 - 128, 0x100},
    };
    for (const Case& c : cases) {
        out_word(0x84, c.from);
        ws_port_write(0x8C, c.amount);
        ws_port_write(0x8D, c.time);
        ws_port_write(0x90, 0x44);
        ws_sound_run(c.cycles);
        EXPECT_EQ(port_word(0x84), c.reads) << std::hex << c.from << " " << int(c.amount) << " " << std::dec << c.cycles;
    }
    out_word(0x84, 0x100);
    ws_port_write(0x8D, 0);
    ws_sound_run(8000);
    ws_port_write(0x8D, 0);
    ws_sound_run(8000);
    EXPECT_EQ(port_word(0x84), 0x100) << "the write restarted the count";
    ws_port_write(0x90, 0x40);  // channel 3 off: no sweep
    ws_sound_run(8192 * 2);
    EXPECT_EQ(port_word(0x84), 0x100);
}

// The driver brings the unit to a cycle of the line; the sweep's test
// mode counts every cycle it runs. An access past the line's end runs into
// the next line, never past its first sample, and no cycle runs twice.
TEST_F(SoundTest, CatchUpRunsEachCycleOnceAcrossTheLineEnd) {
    out_word(0x84, 0);
    ws_port_write(0x8C, 1);
    ws_port_write(0x8D, 0);
    ws_port_write(0x95, 0x02);
    ws_port_write(0x90, 0x44);
    struct Step {
        int sync;  // -1: the line's end
        uint16_t cycles;
        uint32_t samples;
    };
    const Step steps[] = {{100, 100, 0}, {90, 100, 0}, {250, 250, 1}, {262, 262, 2}, {-1, 262, 2},
                          {5, 262, 2},   {10, 266, 2}, {1000, 639, 4}, {-1, 639, 4}, {200, 712, 5}};
    int16_t out[2 * 8];
    uint32_t samples = 0;
    for (const Step& s : steps) {
        if (s.sync < 0)
            ws_sound_end_line();
        else
            ws_sound_sync(uint32_t(s.sync));
        samples += ws_sound_take(out, 8);
        EXPECT_EQ(ws_ports[0x84] | (ws_ports[0x85] & 7) << 8, s.cycles) << s.sync;
        EXPECT_EQ(samples, s.samples) << s.sync;
    }
}

// The high-pass keeps its charge when the sound stops: the samples after
// the stop fall back towards zero, not onto it; a settled unit is silent.
TEST_F(SoundTest, StoppedSoundDecaysThroughTheHighPass) {
    for (uint32_t a = 0; a < 16; ++a) ws_mem_write8(a, 0xFF);  // channel 1's wave at base 0: all 15
    ws_port_write(0x8F, 0);
    out_word(0x80, 0x700);
    ws_port_write(0x88, 0xFF);
    ws_port_write(0x91, 0x08);
    ws_port_write(0x90, 0x01);
    int16_t out[2 * 64];
    ws_sound_run(WS_SOUND_CYCLES_PER_SAMPLE * 64);
    ASSERT_EQ(ws_sound_take(out, 64), 64u);
    EXPECT_GT(out[2 * 63], 1000) << "a steady level passes the high-pass at first";
    ws_port_write(0x90, 0x00);
    ws_sound_run(WS_SOUND_CYCLES_PER_SAMPLE * 64);
    ASSERT_EQ(ws_sound_take(out, 64), 64u);
    EXPECT_LT(out[0], -100) << "the step down shows as a dip";
    EXPECT_EQ(out[0], out[1]);
    for (int i = 1; i < 64; ++i) EXPECT_GE(out[2 * i], out[2 * i - 2]) << i;
    for (uint8_t port = 0x96; port <= 0x9B; ++port) EXPECT_EQ(ws_ports[port], 0) << int(port);
    ws_sound_reset();
    ws_sound_run(WS_SOUND_CYCLES_PER_SAMPLE * 4);
    ASSERT_EQ(ws_sound_take(out, 4), 4u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], 0) << i;
}

// Sound DMA and Hyper Voice exist on the Color (the DMA ports in colour
// mode).
class ColorSoundTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        install_image(make_image(64 * 1024), 1);
        ws_port_write(0x60, 0x80);
    }
    void start_dma(uint32_t source, uint32_t length, uint8_t control) {
        ws_port_write(0x4A, uint8_t(source));
        ws_port_write(0x4B, uint8_t(source >> 8));
        ws_port_write(0x4C, uint8_t(source >> 16));
        ws_port_write(0x4E, uint8_t(length));
        ws_port_write(0x4F, uint8_t(length >> 8));
        ws_port_write(0x50, uint8_t(length >> 16));
        ws_port_write(0x52, control);
    }
    uint32_t source() const { return ws_ports[0x4A] | ws_ports[0x4B] << 8 | (ws_ports[0x4C] & 0x0F) << 16; }
    uint32_t length() const { return ws_ports[0x4E] | ws_ports[0x4F] << 8 | (ws_ports[0x50] & 0x0F) << 16; }
    // Hyper Voice's output samples as they drive the headphones; a program
    // reads 0 there.
    static uint16_t driven(uint8_t port) { return uint16_t(ws_ports[port] | ws_ports[port + 1] << 8); }
};

TEST_F(ColorSoundTest, DmaFeedsTheVoicePortAtItsRate) {
    for (uint32_t i = 0; i < 4; ++i) ws_internal_ram[0x1000 + i] = uint8_t(0x10 + i);
    start_dma(0x1000, 3, 0x82);  // 12 kHz, one shot
    ws_sound_run(128);
    EXPECT_EQ(length(), 3u) << "first tick after 256 cycles";
    ws_sound_run(128);
    EXPECT_EQ(ws_ports[0x89], 0x10);
    EXPECT_EQ(source(), 0x1001u);
    EXPECT_EQ(length(), 2u);
    ws_sound_run(256 * 2);
    EXPECT_EQ(ws_ports[0x89], 0x12);
    EXPECT_EQ(length(), 0u);
    EXPECT_EQ(ws_port_read(0x52), 0x02) << "a one-shot clears its enable bit";
    ws_sound_run(256 * 2);
    EXPECT_EQ(ws_ports[0x89], 0x12);
    ws_port_write(0x52, 0xFF);
    EXPECT_EQ(ws_port_read(0x52), 0x5F) << "a start with nothing to send ends at once";
}

TEST_F(ColorSoundTest, DmaRepeatsDecrementsHoldsAndWrapsAt20Bits) {
    ws_internal_ram[0x2000] = 0xA0;
    ws_internal_ram[0x1FFF] = 0xA1;
    start_dma(0x2000, 2, 0xCB);  // 24 kHz, repeat, decrement
    ws_sound_run(128 * 2);
    EXPECT_EQ(ws_ports[0x89], 0xA1);
    EXPECT_EQ(source(), 0x2000u) << "restored for the repeat";
    EXPECT_EQ(length(), 2u);
    EXPECT_EQ(ws_port_read(0x52), 0xCB);
    ws_port_write(0x52, 0xCF);  // hold: zeros, counters still
    ws_sound_run(128 * 3);
    EXPECT_EQ(ws_ports[0x89], 0x00);
    EXPECT_EQ(source(), 0x2000u);

    // Upward from the top of the map: the last ROM byte, then RAM at 0.
    ws_internal_ram[0] = 0x5C;
    start_dma(0xFFFFF, 2, 0x83);
    ws_sound_run(128);
    EXPECT_EQ(ws_ports[0x89], ws_mem_read8(0xFFFFF));
    EXPECT_EQ(source(), 0u);
    ws_sound_run(128);
    EXPECT_EQ(ws_ports[0x89], 0x5C);
}

// A transfer left enabled does not run on a mono console (its ports are
// not even there), nor does Hyper Voice take input.
TEST_F(ColorSoundTest, DmaAndHyperVoiceNeedTheColorConsole) {
    ws_internal_ram[0x1000] = 0x77;
    start_dma(0x1000, 1, 0x03);
    ws_color_mode = 0;
    ws_ports[0x52] = 0x83;
    ws_sound_run(128 * 4);
    EXPECT_EQ(ws_ports[0x89], 0x00);
    EXPECT_EQ(length(), 1u);
    ws_port_write(0x6A, 0x88);
    ws_port_write(0x69, 0x40);
    EXPECT_EQ(ws_ports[0x64] | ws_ports[0x65] << 8, 0);
}

// Signed input at full volume, alternating sides from the left.
TEST_F(ColorSoundTest, HyperVoiceTakesDmaBytesIntoBothSides) {
    ws_internal_ram[0x3000] = 0x40;
    ws_internal_ram[0x3001] = 0xC0;
    ws_port_write(0x6A, 0x88);
    ws_port_write(0x6B, 0x10);
    ws_port_write(0x91, 0x08);
    start_dma(0x3000, 2, 0x93);  // 24 kHz to Hyper Voice
    ws_sound_run(128 * 2);
    EXPECT_EQ(driven(0x64), 0x4000);
    EXPECT_EQ(driven(0x66), 0xC000);
    int16_t out[2 * 8];
    const uint32_t n = ws_sound_take(out, 8);
    ASSERT_EQ(n, 2u);
    EXPECT_GT(out[2], 8000) << "left, after the DC blocker's first step";
    EXPECT_LT(out[3], -8000) << "right";

    struct Case {
        uint8_t control;
        uint8_t in;
        uint16_t left;
    };
    // Unsigned centred, negated, shifted; mode 3 ignores the shift.
    const Case cases[] = {{0x80, 0xC0, 0x4000}, {0x84, 0xC0, 0xC000}, {0x81, 0xC0, 0x2000}, {0x8D, 0x40, 0x4000}};
    ws_port_write(0x6B, 0x20);  // left only
    for (const Case& c : cases) {
        ws_port_write(0x6A, c.control);
        ws_port_write(0x69, c.in);
        EXPECT_EQ(driven(0x64), c.left) << std::hex << int(c.control);
    }
}

// Through the boundary: every frame's samples reach the audio callback as
// the frame ends, 2 per line; none are kept for a callback set later.
TEST(SoundBoundary, EachFrameHandsItsSamplesToTheCallback) {
    ASSERT_EQ(ws_load_file((std::string(ZEB_CARTRIDGE_DIR) + "/sound.ws").c_str(), WS_MODEL_MONO), 1);
    ws_run_frame(0);  // no callback: dropped
    struct Heard {
        std::vector<uint32_t> frames;
        int32_t peak = 0;
    } heard;
    WsCallbacks callbacks;
    callbacks.user = &heard;
    callbacks.audio = [](void* user, const int16_t* stereo, uint32_t frames) {
        Heard& h = *static_cast<Heard*>(user);
        h.frames.push_back(frames);
        for (uint32_t i = 0; i < 2 * frames; ++i) h.peak = std::max(h.peak, std::abs(int32_t(stereo[i])));
    };
    ws_set_callbacks(callbacks);
    for (int f = 0; f < 100; ++f) ws_run_frame(0);
    ws_set_callbacks(WsCallbacks{});
    ASSERT_EQ(heard.frames.size(), 100u);
    for (uint32_t n : heard.frames) EXPECT_EQ(n, 318u);
    EXPECT_GT(heard.peak, 1000) << "the cartridge's first tone";
}

}  // namespace
