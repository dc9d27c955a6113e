// Sound ports and the wave area of internal RAM.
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

TEST_F(SoundTest, Port91KeepsBit7Set) {
    ws_port_write(0x91, 0x01);
    EXPECT_EQ(ws_port_read(0x91), 0x81);
    ws_port_write(0x91, 0x00);
    EXPECT_EQ(ws_port_read(0x91), 0x80);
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

}  // namespace
