// Port reads and writes, keypad and DMA.
#include <initializer_list>

#include "machine_fixture.h"
#include "ws_internal.h"

namespace {

// Gives each test a freshly installed 64 KiB image with colour argument 0, so expected values are
// a mono console's unless the test changes the mode.
class PortTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        install_image(make_image(64 * 1024), 0);
    }
};

TEST_F(PortTest, ResetLoadsTheInitialTable) {
    // A port the reset skipped would still hold 0x33 and fail wherever its table entry differs.
    for (int p = 0; p < 0x100; ++p) ws_ports[p] = 0x33;
    ws_buttons[WS_BUTTON_A] = 1;
    ws_io_reset();
    for (int p = 0; p < 0x100; ++p) {
        if (p == 0xA0) continue;  // its bus bits come from the header (below)
        ASSERT_EQ(ws_ports[p], ws_port_init_values[p]) << std::hex << p;
    }
    EXPECT_EQ(ws_buttons[WS_BUTTON_A], 0);
    // The loop compares the ports with the very table the reset loads, so it cannot notice a wrong
    // entry. These literals pin three of them.
    EXPECT_EQ(ws_ports[0x02], 0x9D);
    EXPECT_EQ(ws_ports[0xB1], 0xDB);
    EXPECT_EQ(ws_ports[0xFF], 0xD1);
}

TEST_F(PortTest, ReadRules) {
    struct Case {
        uint8_t port;
        uint8_t stored;
        uint8_t reads;
    };
    // 0xC0 keeps its low four bits and reads 2 above them, so 0xF3 gives 0x23; 0xCA gets bit 7
    // set, turning 0x15 into 0x95. Other ports drop bits: 0xFF reads 0x07 at 0x01 and 0x17 at
    // 0x8E.
    const Case cases[] = {
        {0xC0, 0x2F, 0x2F}, {0xC0, 0x05, 0x25}, {0xC0, 0xF3, 0x23}, {0xCA, 0x15, 0x95}, {0xCA, 0x00, 0x80},
        {0x91, 0x81, 0x81}, {0x12, 0x34, 0x34}, {0x01, 0xFF, 0x07}, {0x8E, 0xFF, 0x17}, {0x61, 0x12, 0x90},
    };
    for (const Case& c : cases) {
        ws_ports[c.port] = c.stored;
        EXPECT_EQ(ws_port_read(c.port), c.reads) << std::hex << int(c.port) << " stored " << int(c.stored);
        EXPECT_EQ(ws_ports[c.port], c.stored) << "reads never change the port";
    }
}

TEST_F(PortTest, ReadsUseLowEightBitsOfThePortNumber) {
    ws_ports[0x34] = 0x77;
    EXPECT_EQ(ws_port_read(0x134), 0x77);
    ws_ports[0x12] = 0x5A;
    EXPECT_EQ(ws_port_read(0xFF12), 0x5A);
}

// The noise generator's register shows at 0x92/0x93 (15 bits, writes
// ignored); 0x8E bit 3 clears it and reads back 0.
TEST_F(PortTest, NoiseRegisterReadsBackAndResets) {
    ws_machine.sound.noise_lfsr = 0x7ABC;
    ws_port_write(0x92, 0x00);
    EXPECT_EQ(ws_port_read(0x92), 0xBC);
    EXPECT_EQ(ws_port_read(0x93), 0x7A);
    // 0x10 leaves bit 3 clear, so the register survives. 0x18 adds bit 3, which clears the
    // register but is not kept itself.
    ws_port_write(0x8E, 0x10);
    EXPECT_EQ(ws_machine.sound.noise_lfsr, 0x7ABC);
    ws_port_write(0x8E, 0x18);
    EXPECT_EQ(ws_machine.sound.noise_lfsr, 0);
    EXPECT_EQ(ws_port_read(0x8E), 0x10);
    ws_machine.sound.noise_lfsr = 0x0005;
    ws_port_write(0x8E, 0x18);  // the same value again acts again
    EXPECT_EQ(ws_machine.sound.noise_lfsr, 0);
}

// Bits 0 and 7 stay once set, bit 1 is the console's, 2-3 are the game's.
TEST_F(PortTest, SystemControlKeepsItsLockBits) {
    struct Case {
        uint8_t color, write, reads;
    };
    // Each result is 0x81 for the lock bits, plus write & 0x0C, plus 0x02 in colour. So 0x72 on
    // mono adds nothing, and 0x04 in colour gives 0x87.
    const Case cases[] = {{0, 0x00, 0x81}, {0, 0x0C, 0x8D}, {0, 0x72, 0x81}, {1, 0x04, 0x87}, {1, 0x00, 0x83}};
    for (const Case& c : cases) {
        ws_io_reset();
        ws_color_mode = c.color;
        ws_port_write(0xA0, c.write);
        EXPECT_EQ(ws_port_read(0xA0), c.reads) << std::hex << int(c.write);
    }
    // Zeroed directly, because a port write could not take bit 0 away. The bit must then come from
    // the write of 0x01 and survive the 0x00.
    ws_ports[0xA0] = 0x00;
    ws_port_write(0xA0, 0x01);
    ws_port_write(0xA0, 0x00);
    EXPECT_EQ(ws_port_read(0xA0) & 1, 1);
}

TEST_F(PortTest, WritesAboveFFUseLowEightBits) {
    ws_port_write(0x1C0, 0x05);
    EXPECT_EQ(ws_ports[0xC0], 0x05);
    ws_port_write(0xFFFF, 0x66);
    EXPECT_EQ(ws_ports[0xFF], 0x66);
}

// The reset loads the ports and clears RAM; what is drawn follows them,
// not the shades and colours the game had set before.
TEST_F(PortTest, AfterAResetTheShadesAndPalettesDrawnAreTheOnesHeld) {
    ws_color_mode = 1;
    // Zeros written through ws_port_write move the derived shade and palette tables away from
    // their reset contents. A reset that reloaded only the ports would leave those tables stale
    // and fail below.
    for (uint8_t p = 0x1C; p <= 0x3F; ++p) ws_port_write(p, 0x00);
    ws_mem_write16(0xFE00, 0x0FFF);
    ASSERT_NE(ws_color_palette[0], 0);
    ws_reset();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(ws_shade_lut[2 * k], ws_ports[0x1C + k] & 0x0F) << k;
        EXPECT_EQ(ws_shade_lut[2 * k + 1], ws_ports[0x1C + k] >> 4) << k;
    }
    EXPECT_EQ(ws_shade_lut[0], 9) << "0x1C starts at 0x99";
    // Two ports make one palette row, each with two 3-bit entries: for q = 5, port 0x25 fills row
    // 2, entries 2 and 3.
    for (int q = 0; q < 32; ++q) {
        EXPECT_EQ(ws_mono_palette[q >> 1][(q & 1) * 2], ws_ports[0x20 + q] & 7) << q;
        EXPECT_EQ(ws_mono_palette[q >> 1][(q & 1) * 2 + 1], (ws_ports[0x20 + q] >> 4) & 7) << q;
    }
    EXPECT_EQ(ws_color_palette[0], 0) << "RAM is cleared, and so is the colour it held";
}

TEST_F(PortTest, ClockDataReadsZeroWhileCommandIs15) {
    ws_ports[0xCB] = 0x21;
    ws_ports[0xCA] = 0x15;
    EXPECT_EQ(ws_port_read(0xCB), 0x00);
    ws_ports[0xCA] = 0x14;
    EXPECT_EQ(ws_port_read(0xCB), 0xA1);
}

// Bit 1 is the console's; bits 2-3 are the ROM bus the header asks for
// (flags bit 1: 8-bit bus, bit 2: 1-cycle ROM), set as the boot ROM would.
TEST_F(PortTest, SystemControlReportsMachineTypeAndTheHeadersRomBus) {
    struct Case {
        uint8_t flags, color_mode, reads;
    };
    // A clear flags bit 1 sets port bit 2, and a clear flags bit 2 sets port bit 3. Flags 0x00 on
    // mono thus read 0x81 + 0x04 + 0x08 = 0x8D.
    const Case cases[] = {
        {0x04, 1, 0x87}, {0x04, 0, 0x85}, {0x00, 0, 0x8D}, {0x06, 0, 0x81}, {0x02, 1, 0x8B},
        {0x05, 0, 0x85},  // the vertical flag plays no part
    };
    for (const Case& c : cases) {
        HeaderFields h;
        h.flags = c.flags;
        // The image must be in place before ws_io_reset, which takes the bus bits from its header.
        install_image(make_image(64 * 1024, h), 0);
        ws_io_reset();
        ws_color_mode = c.color_mode;
        EXPECT_EQ(ws_port_read(0xA0), c.reads) << std::hex << int(c.flags) << " " << int(c.color_mode);
        EXPECT_EQ(ws_port_read_default(0xA0), c.reads);
    }
    ws_color_mode = 0;
    ws_ports[0xA0] = 0x02;
    EXPECT_EQ(ws_port_read(0xA0), 0x00);
}

TEST_F(PortTest, Keypad) {
    struct Case {
        uint8_t select;
        int button;
        uint8_t reads;
    };
    // 0x10 selects the Y keys, 0x20 the X keys and 0x40 Start, A and B, which begin at bit 1.
    // Select 0x30 with Y3 held gives 0x30 | 0x04 = 0x34.
    const Case cases[] = {
        {0x10, WS_BUTTON_Y1, 0x11},    {0x10, WS_BUTTON_Y2, 0x12}, {0x10, WS_BUTTON_Y3, 0x14},
        {0x10, WS_BUTTON_Y4, 0x18},    {0x20, WS_BUTTON_X1, 0x21}, {0x20, WS_BUTTON_X2, 0x22},
        {0x20, WS_BUTTON_X3, 0x24},    {0x20, WS_BUTTON_X4, 0x28}, {0x40, WS_BUTTON_START, 0x42},
        {0x40, WS_BUTTON_A, 0x44},     {0x40, WS_BUTTON_B, 0x48},
        // A key shows only in its own row.
        {0x10, WS_BUTTON_X4, 0x10},    {0x20, WS_BUTTON_Y1, 0x20}, {0x40, WS_BUTTON_Y4, 0x40},
        // Selected rows are ORed; bits 4-6 come back.
        {0x70, WS_BUTTON_A, 0x74},     {0x30, WS_BUTTON_X2, 0x32}, {0x30, WS_BUTTON_Y3, 0x34},
        // Bit 7 reads 0; with no row selected the keys read 0.
        {0x80, WS_BUTTON_A, 0x00},     {0x0F, WS_BUTTON_Y1, 0x00},
    };
    for (const Case& c : cases) {
        // The reset also releases the buttons, so it has to come before ws_set_buttons.
        ws_io_reset();
        ws_set_buttons(1u << c.button);
        ws_ports[0xB5] = c.select;
        EXPECT_EQ(ws_port_read(0xB5), c.reads) << "select " << std::hex << int(c.select) << " button " << c.button;
    }
}

// What the key interrupt samples: every selected row, 4 bits each.
TEST_F(PortTest, SelectedKeysForTheKeyInterrupt) {
    ws_set_buttons(1u << WS_BUTTON_X1 | 1u << WS_BUTTON_START | 1u << WS_BUTTON_Y4);
    struct Case {
        uint8_t select;
        uint16_t keys;
    };
    // Unlike the port read, the rows lie side by side: Y in bits 0-3, X in 4-7, Start's row from
    // bit 8. Select 0x70 gives 0x008 + 0x010 + 0x200 = 0x218.
    const Case cases[] = {{0x00, 0x000}, {0x10, 0x008}, {0x20, 0x010}, {0x40, 0x200}, {0x60, 0x210}, {0x70, 0x218}};
    for (const Case& c : cases) {
        ws_ports[0xB5] = c.select;
        EXPECT_EQ(ws_io_selected_keys(), c.keys) << std::hex << int(c.select);
    }
}

struct PortValue {
    uint8_t port, value;
};

void expect_ports(std::initializer_list<PortValue> expected) {
    for (const PortValue& p : expected) EXPECT_EQ(ws_ports[p.port], p.value) << std::hex << int(p.port);
}

// Swaps the mono image for a larger one in colour mode and lays the bytes 0x40 to 0x5F at RAM
// 0x2000 as a recognisable source.
class DmaTest : public PortTest {
protected:
    void SetUp() override {
        PortTest::SetUp();
        install_image(make_image(256 * 1024), 1);
        // A colour console alone is not enough for DMA: with 0 in this port a start is ignored, as
        // OnlyInColourMode checks.
        ws_port_write(0x60, 0x80);
        ws_port_write(0xA0, 0x04);  // fast ROM
        for (uint32_t i = 0; i < 0x20; ++i) ws_internal_ram[0x2000 + i] = uint8_t(0x40 + i);
    }
    // Starts a DMA from inside a CPU run and returns the cycles it took.
    static int32_t start(uint8_t control) {
        // The transfer takes its cost off ws_cpu_cycles, so the drop from a known 1000 is the
        // charge.
        ws_cpu_cycles = 1000;
        ws_port_write(0x48, control);
        return 1000 - ws_cpu_cycles;
    }
};

TEST_F(DmaTest, CopiesWordsAndChargesTheCpu) {
    load_dma(0x002001, 0x003001, 0x0011);  // bit 0 of each is dropped
    // 5 cycles to start and 2 per word: length 0x11 becomes 0x10 bytes, or 8 words, for 21 cycles.
    EXPECT_EQ(start(0x80), 5 + 2 * 8);
    for (uint32_t i = 0; i < 0x10; ++i) EXPECT_EQ(ws_internal_ram[0x3000 + i], uint8_t(0x40 + i)) << i;
    EXPECT_EQ(ws_internal_ram[0x3010], 0x00);
    expect_ports({{0x40, 0x10}, {0x41, 0x20}, {0x42, 0x00}, {0x44, 0x10}, {0x45, 0x30}, {0x46, 0x00}, {0x47, 0x00}});
    EXPECT_EQ(ws_port_read(0x48), 0x00);
}

TEST_F(DmaTest, DecrementModeStepsDownByAWord) {
    load_dma(0x002006, 0x003006, 0x0004);
    // Only the addresses step down; each word keeps its byte order. The words at 0x2006 and 0x2004
    // are copied, leaving the addresses at 0x2002 and 0x3002.
    EXPECT_EQ(start(0xC0), 5 + 2 * 2);
    EXPECT_EQ(ws_internal_ram[0x3006], 0x46);
    EXPECT_EQ(ws_internal_ram[0x3007], 0x47);
    EXPECT_EQ(ws_internal_ram[0x3004], 0x44);
    EXPECT_EQ(ws_internal_ram[0x3003], 0x00);
    expect_ports({{0x40, 0x02}, {0x44, 0x02}, {0x46, 0x00}});
    EXPECT_EQ(ws_port_read(0x48), 0x40);
}

TEST_F(DmaTest, ZeroLengthDoesNothingAndCostsNothing) {
    load_dma(0x002000, 0x003000, 0);
    EXPECT_EQ(start(0x80), 0);
    EXPECT_EQ(ws_internal_ram[0x3000], 0x00);
    EXPECT_EQ(ws_port_read(0x48), 0x00);
}

TEST_F(DmaTest, ReadsFastRomButNeitherSramNorSlowRom) {
    // Bank 1 appears at 0x020000, so source 0x020010 is image offset 0x10000 + 0x10.
    ws_ports[0xC2] = 0x01;
    load_dma(0x020010, 0x003000, 0x0008);
    start(0x80);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ws_internal_ram[0x3000 + i], image_[0x10010 + i]) << i;

    struct Case {
        uint32_t source;
        uint8_t a0;
    };
    // The first source is SRAM, the second ROM with the slow bit 3 set in 0xA0. Either way the
    // marker 0x99 must survive and the length stay at 8.
    const Case refused[] = {{0x010000, 0x04}, {0x020000, 0x0C}};
    for (const Case& c : refused) {
        ws_ports[0xA0] = c.a0;
        ws_internal_ram[0x3100] = 0x99;
        ws_sram[0] = 0x11;
        load_dma(c.source, 0x003100, 0x0008);
        start(0x80);
        EXPECT_EQ(ws_internal_ram[0x3100], 0x99) << std::hex << c.source;
        expect_ports({{0x46, 0x08}, {0x44, 0x00}, {0x45, 0x31}});
    }

    // From RAM up into SRAM: stops where the source leaves RAM.
    ws_ports[0xA0] = 0x04;
    for (uint32_t i = 0; i < 4; ++i) ws_internal_ram[0xFFFC + i] = uint8_t(0xA0 + i);
    load_dma(0x00FFFC, 0x003200, 0x0008);
    start(0x80);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ws_internal_ram[0x3200 + i], 0xA0 + i) << i;
    // Two words are copied from 0xFFFC; the source then stands at 0x010000 with 4 of the 8 bytes
    // left.
    expect_ports({{0x40, 0x00}, {0x42, 0x01}, {0x46, 0x04}});
}

TEST_F(DmaTest, OnlyInColourMode) {
    for (uint8_t color : {0, 1}) {
        // Colour 1 with 0x60 at 0 is a colour console outside colour mode. Neither console copies,
        // but port 0x46 reads 0x00 there and 0x90 on mono.
        install_image(make_image(64 * 1024), color);
        ws_port_write(0x60, 0x00);
        load_dma(0x002000, 0x003000, 0x0010);
        EXPECT_EQ(start(0x80), 0) << int(color);
        EXPECT_EQ(ws_internal_ram[0x3000], 0x00);
        EXPECT_EQ(ws_port_read(0x46), color ? 0x00 : 0x90);
    }
}

}  // namespace
