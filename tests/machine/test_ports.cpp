// Port reads and writes, keypad and DMA.
#include <initializer_list>

#include "machine_fixture.h"
#include "ws_internal.h"

namespace {

class PortTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        install_image(make_image(64 * 1024), 0);
    }
};

TEST_F(PortTest, ResetLoadsTheInitialTable) {
    for (int p = 0; p < 0x100; ++p) ws_ports[p] = 0x33;
    ws_buttons[WS_BUTTON_A] = 1;
    ws_io_reset();
    for (int p = 0; p < 0x100; ++p) ASSERT_EQ(ws_ports[p], ws_port_init_values[p]) << std::hex << p;
    EXPECT_EQ(ws_buttons[WS_BUTTON_A], 0);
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
    const Case cases[] = {
        {0xAA, 0x12, 0xFF}, {0xB3, 0x7F, 0x00}, {0xB3, 0x80, 0x84}, {0xB3, 0xBF, 0x84}, {0xB3, 0xC0, 0xC4},
        {0xB3, 0xFF, 0xC4}, {0xC0, 0x2F, 0x2F}, {0xC0, 0x05, 0x25},
        {0xC0, 0xF3, 0x23}, {0xCA, 0x15, 0x95}, {0xCA, 0x00, 0x80}, {0x91, 0x01, 0x01}, {0x12, 0x34, 0x34},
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
    EXPECT_EQ(ws_port_read(0xFFAA), 0xFF);
}

TEST_F(PortTest, WritesAboveFFUseLowEightBits) {
    ws_port_write(0x1C0, 0x05);
    EXPECT_EQ(ws_ports[0xC0], 0x05);
    ws_port_write(0xFFFF, 0x66);
    EXPECT_EQ(ws_ports[0xFF], 0x66);
}

TEST_F(PortTest, ClockDataReadsZeroWhileCommandIs15) {
    ws_ports[0xCB] = 0x21;
    ws_ports[0xCA] = 0x15;
    EXPECT_EQ(ws_port_read(0xCB), 0x00);
    ws_ports[0xCA] = 0x14;
    EXPECT_EQ(ws_port_read(0xCB), 0xA1);
}

TEST_F(PortTest, SystemControlReportsMachineType) {
    struct Case {
        uint8_t color_mode, reads;
    };
    const Case cases[] = {{1, 0x87}, {0, 0x85}};
    for (const Case& c : cases) {
        ws_io_reset();
        ws_color_mode = c.color_mode;
        EXPECT_EQ(ws_port_read(0xA0), c.reads) << int(c.color_mode);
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
        uint8_t rotated;
        uint8_t reads;
    };
    const Case cases[] = {
        {0x20, WS_BUTTON_X4, 0, 0x28},    {0x20, WS_BUTTON_X4, 1, 0x20},   {0x10, WS_BUTTON_X4, 0, 0x10},
        {0x10, WS_BUTTON_X4, 1, 0x11},    {0x20, WS_BUTTON_X1, 0, 0x21},   {0x20, WS_BUTTON_A, 1, 0x21},
        {0x20, WS_BUTTON_B, 1, 0x24},     {0x40, WS_BUTTON_B, 0, 0x48},    {0x40, WS_BUTTON_A, 0, 0x44},
        {0x40, WS_BUTTON_START, 0, 0x42}, {0x40, WS_BUTTON_START, 1, 0x42}, {0x40, WS_BUTTON_B, 1, 0x40},
        {0x10, WS_BUTTON_X3, 1, 0x18},    {0x10, WS_BUTTON_X1, 1, 0x12},   {0x10, WS_BUTTON_X2, 1, 0x14},
        // The first set bit of 6, 5, 4 selects the row; the high nibble comes back.
        {0x70, WS_BUTTON_A, 0, 0x74},     {0x30, WS_BUTTON_X2, 0, 0x32},   {0x80, WS_BUTTON_A, 0, 0x80},
        {0x0F, WS_BUTTON_A, 0, 0x0F},
    };
    for (const Case& c : cases) {
        ws_io_reset();
        ws_rotated = c.rotated;
        ws_buttons[c.button] = 1;
        ws_ports[0xB5] = c.select;
        EXPECT_EQ(ws_port_read(0xB5), c.reads)
            << "select " << std::hex << int(c.select) << " button " << c.button << " rotated " << int(c.rotated);
    }
}

TEST_F(PortTest, RotationToggles) {
    EXPECT_EQ(ws_rotated, 0);
    ws_io_toggle_rotation();
    EXPECT_EQ(ws_rotated, 1);
    ws_io_toggle_rotation();
    EXPECT_EQ(ws_rotated, 0);
}

struct PortValue {
    uint8_t port, value;
};

void expect_ports(std::initializer_list<PortValue> expected) {
    for (const PortValue& p : expected) EXPECT_EQ(ws_ports[p.port], p.value) << std::hex << int(p.port);
}

TEST_F(PortTest, DmaCopiesAndUpdatesPorts) {
    for (uint32_t i = 0; i < 0x20; ++i) ws_internal_ram[0x2000 + i] = uint8_t(0x40 + i);
    load_dma(0x002000, 0x003000, 0x0010);
    ws_port_write(0x48, 0x80);
    for (uint32_t i = 0; i < 0x10; ++i) EXPECT_EQ(ws_internal_ram[0x3000 + i], uint8_t(0x40 + i)) << i;
    EXPECT_EQ(ws_internal_ram[0x3010], 0x00);
    expect_ports({{0x40, 0x10}, {0x41, 0x20}, {0x42, 0x00}, {0x43, 0x00}, {0x44, 0x10},
                  {0x45, 0x30}, {0x46, 0x00}, {0x47, 0x00}, {0x48, 0x00}});
}

TEST_F(PortTest, DmaWithCountZeroOnlyClearsControl) {
    ws_internal_ram[0x2000] = 0x99;
    load_dma(0x002000, 0x003000, 0);
    ws_port_write(0x48, 0x80);
    EXPECT_EQ(ws_internal_ram[0x3000], 0x00);
    expect_ports({{0x40, 0x00}, {0x41, 0x20}, {0x44, 0x00}, {0x45, 0x30}, {0x48, 0x00}});
}

TEST_F(PortTest, DmaWithoutBit7DoesNothing) {
    ws_internal_ram[0x2000] = 0x99;
    load_dma(0x002000, 0x003000, 1);
    ws_port_write(0x48, 0x40);
    EXPECT_EQ(ws_internal_ram[0x3000], 0x00);
    expect_ports({{0x46, 0x01}, {0x48, 0x40}});
}

TEST_F(PortTest, DmaGoesThroughTheFullMap) {
    HeaderFields h;
    h.save_type = 0x03;  // 128 KiB of SRAM, bank 0 in the window
    install_image(make_image(256 * 1024, h), 0);
    ws_ports[0xC1] = 0x00;
    ws_ports[0xC2] = 0x01;
    ws_ports[0xC3] = 0x02;
    // From the end of ROM bank 2 into the end of SRAM; the destination then
    // crosses into ROM, where the rest is dropped.
    load_dma(0x02FFF8, 0x01FFF8, 0x10);
    ws_port_write(0x48, 0x80);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ws_sram[0xFFF8 + i], image_[0x1FFF8 + i]) << i;
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(image_[0x20000 + i], image_pattern(0x20000 + i));
    // The high address ports keep their values across the 64 KiB step.
    expect_ports({{0x40, 0x08}, {0x41, 0x00}, {0x42, 0x02}, {0x43, 0x01}, {0x44, 0x08}, {0x45, 0x00}});

    // Into mono RAM across 0x4000: the upper half is dropped.
    load_dma(0x020000, 0x003FFC, 0x08);
    ws_port_write(0x48, 0x80);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ws_internal_ram[0x3FFC + i], image_[0x10000 + i]) << i;
    for (uint32_t i = 4; i < 8; ++i) EXPECT_EQ(ws_internal_ram[0x3FFC + i], 0x00) << i;
}

}  // namespace
