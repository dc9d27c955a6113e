// The physical memory map: internal RAM, SRAM and the ROM bank windows.
#include <algorithm>
#include <iterator>
#include <random>

#include "machine_fixture.h"
#include "ws_internal.h"

namespace {

constexpr uint32_t KiB = 1024;

class MemoryMapTest : public MachineTest {};

TEST_F(MemoryMapTest, MonoRamAbove3FFFReadsFFAndDropsWritesOutsideWaveArea) {
    install_image(make_image(64 * KiB), 0);
    struct Case {
        uint32_t address;
        bool stored;
        uint8_t reads;
    };
    const Case cases[] = {
        {0x0000, true, 0x5A},  {0x3FFF, true, 0x5A},   {0x4000, false, 0xFF},
        {0x8000, false, 0xFF}, {0xFFFE, false, 0xFF},
        // The wave area after a reset includes 0xFFFF: kept, but still hidden.
        {0xFFFF, true, 0xFF},
    };
    for (const Case& c : cases) {
        ws_mem_write8(c.address, 0x5A);
        EXPECT_EQ(ws_internal_ram[c.address] == 0x5A, c.stored) << std::hex << c.address;
        EXPECT_EQ(ws_mem_read8(c.address), c.reads) << std::hex << c.address;
    }
}

TEST_F(MemoryMapTest, ResetClearsRamButKeepsBatterySram) {
    HeaderFields h;
    h.save_type = 0x02;
    install_image(make_image(64 * KiB, h), 1);
    ws_mem_write8(0x01234, 0x55);
    ws_mem_write8(0x0FFFF, 0x66);
    ws_mem_write8(0x11234, 0x77);
    ws_reset();
    for (uint32_t a : {0x01234u, 0x0FFFFu}) EXPECT_EQ(ws_mem_read8(a), 0) << std::hex << a;
    EXPECT_EQ(ws_mem_read8(0x11234), 0x77);
    // A new cartridge is a new SRAM.
    install_image(make_image(64 * KiB, h), 1);
    EXPECT_EQ(ws_mem_read8(0x11234), 0x00);
}

// Tile RAM is written through plain pages; the video unit finds the change
// when it draws the row.
TEST_F(MemoryMapTest, TileRamStoresShowInTheNextRowDrawn) {
    install_image(make_image(64 * KiB), 0);
    ws_video_init();
    ws_video_reset();
    ws_mem_write8(0x2000, 0x80);  // tile 0, row 0, plane 0: pixel 0 is index 1
    EXPECT_EQ(ws_video_tile_row(0, 0, 0, 0, 0)[0], 1);
    ws_mem_write8(0x2000, 0x40);  // now pixel 1
    const uint8_t* row = ws_video_tile_row(0, 0, 0, 0, 0);
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[1], 1);
}

TEST_F(MemoryMapTest, ColorRamIsWholeBank0) {
    install_image(make_image(64 * KiB), 1);
    for (uint32_t a : {0x0000u, 0x3FFFu, 0x4000u, 0x8000u, 0xFE00u, 0xFFFFu}) {
        ws_mem_write8(a, uint8_t(a ^ 0xA5));
        EXPECT_EQ(ws_mem_read8(a), uint8_t(a ^ 0xA5)) << std::hex << a;
    }
}

TEST_F(MemoryMapTest, ColourModeChangeShowsAtOnce) {
    install_image(make_image(64 * KiB), 1);
    ws_mem_write8(0x8000, 0x42);
    EXPECT_EQ(ws_mem_read8(0x8000), 0x42);
    ws_set_system(0);
    EXPECT_EQ(ws_mem_read8(0x8000), 0xFF);
    ws_set_system(1);
    EXPECT_EQ(ws_mem_read8(0x8000), 0x42);
}

// The header's save type sizes the SRAM; port 0xC1 banks anything above
// 64 KiB and smaller sizes repeat through the window.
TEST_F(MemoryMapTest, SramFollowsTheSaveTypeAndBankPort) {
    struct Case {
        uint8_t save_type;
        uint32_t size;
    };
    const Case cases[] = {{0x01, 8 * KiB},   {0x02, 32 * KiB},  {0x03, 128 * KiB},
                          {0x04, 256 * KiB}, {0x05, 512 * KiB}};
    for (const Case& c : cases) {
        HeaderFields h;
        h.save_type = c.save_type;
        install_image(make_image(64 * KiB, h), 0);
        ASSERT_EQ(ws_sram_size, c.size) << std::hex << int(c.save_type);
        for (uint32_t bank : {0u, 1u, 5u, 8u, 0xFFu}) {
            ws_port_write(0xC1, uint8_t(bank));
            for (uint32_t a = 0x10000; a < 0x20000; a += 0x3F1) {
                const uint32_t at = ((bank << 16) | (a & 0xFFFF)) % c.size;
                const uint8_t v = uint8_t(a * 7 + bank);
                ws_mem_write8(a, v);
                ASSERT_EQ(ws_sram[at], v) << std::hex << a << " bank " << bank << " size " << c.size;
                ASSERT_EQ(ws_mem_read8(a), v) << std::hex << a;
                // The same byte through the window's other mirrors.
                if (c.size < 0x10000) {
                    ASSERT_EQ(ws_mem_read8(0x10000 + (a + c.size) % 0x10000), v);
                }
            }
        }
    }
}

// Without SRAM (none, or an EEPROM) the window is open bus and keeps nothing.
TEST_F(MemoryMapTest, NoSramReadsOpenBus) {
    for (uint8_t save_type : {0x00, 0x10, 0x20, 0x50, 0x06}) {
        HeaderFields h;
        h.save_type = save_type;
        install_image(make_image(64 * KiB, h), 0);
        EXPECT_EQ(ws_sram_size, 0u) << std::hex << int(save_type);
        ws_mem_write8(0x10000, 0x12);
        ws_mem_write8(0x1ABCD, 0x34);
        EXPECT_EQ(ws_mem_read8(0x10000), 0xFF);
        EXPECT_EQ(ws_mem_read8(0x1ABCD), 0xFF);
        EXPECT_EQ(ws_sram[0], 0x00);
    }
}

TEST_F(MemoryMapTest, RomWritesChangeNothing) {
    install_image(make_image(1024 * KiB), 0);
    const std::vector<uint8_t> before = image_;
    for (uint32_t a : {0x20000u, 0x2FFFFu, 0x30000u, 0x40000u, 0xF0000u, 0xFFFFFu}) {
        const uint8_t old = ws_mem_read8(a);
        ws_mem_write8(a, uint8_t(~old));
        EXPECT_EQ(ws_mem_read8(a), old) << std::hex << a;
    }
    EXPECT_EQ(image_, before);
}

// 20 address lines: what segment arithmetic forms past 1 MiB reaches
// internal RAM, for bytes, words and writes alike.
TEST_F(MemoryMapTest, AddressesPastOneMebibyteWrapToInternalRam) {
    install_image(make_image(1024 * KiB), 1);
    for (uint32_t a : {0x100000u, 0x100005u, 0x103FFFu, 0x10FFEFu}) {
        const uint32_t ram = a & 0xFFFFF;
        ws_internal_ram[ram] = 0x5A;
        EXPECT_EQ(ws_mem_read8(a), 0x5A) << std::hex << a;
        ws_mem_write8(a, 0x77);
        EXPECT_EQ(ws_internal_ram[ram], 0x77) << std::hex << a;
    }
    // A word at the very top: its high byte is RAM byte 0.
    ws_internal_ram[0] = 0x12;
    EXPECT_EQ(ws_mem_read16(0xFFFFF), uint16_t(0x1200 | image_[0xFFFFF]));
    ws_mem_write16(0x10FFEF, 0xBEEF);
    EXPECT_EQ(ws_internal_ram[0xFFEF], 0xEF);
    EXPECT_EQ(ws_internal_ram[0xFFF0], 0xBE);
}

TEST_F(MemoryMapTest, LinearBanksAreAlignedToTheImageEnd) {
    install_image(make_image(1024 * KiB), 0);
    ws_port_write(0xC0, 0x0F);
    struct Case {
        uint32_t address;
        uint32_t image_offset;
    };
    const Case cases[] = {
        {0xF0000, 0xF0000}, {0xFFFFF, 0xFFFFF}, {0x40000, 0x40000}, {0x4ABCD, 0x4ABCD},
    };
    for (const Case& c : cases) EXPECT_EQ(ws_mem_read8(c.address), image_[c.image_offset]) << std::hex << c.address;

    // Only the low nibble of port 0xC0 counts. Three banks do not divide the
    // 256 linear banks, so a high bit taken in would show.
    install_image(make_image(192 * KiB), 0);
    for (uint32_t a : {0x40000u, 0xD0123u, 0xFFFF0u}) {
        ws_port_write(0xC0, 0x0F);
        const uint8_t low_nibble = ws_mem_read8(a);
        ws_port_write(0xC0, 0xFF);
        EXPECT_EQ(ws_mem_read8(a), low_nibble) << std::hex << a;
    }
}

TEST_F(MemoryMapTest, BankPortIsMaskedByBankCount) {
    install_image(make_image(512 * KiB), 0);
    struct Case {
        uint8_t port;
        uint8_t value;
        uint32_t address;
        uint32_t image_bank;
    };
    const Case cases[] = {
        {0xC2, 0xFF, 0x20000, 7}, {0xC2, 0x09, 0x21234, 1}, {0xC3, 0xFF, 0x3FFFF, 7},
        {0xC3, 0x02, 0x30010, 2}, {0xC2, 0x00, 0x2FFFF, 0},
    };
    for (const Case& c : cases) {
        ws_port_write(c.port, c.value);
        EXPECT_EQ(ws_mem_read8(c.address), image_[c.image_bank * 0x10000 + (c.address & 0xFFFF)])
            << std::hex << c.address << " port " << int(c.port) << "=" << int(c.value);
    }
}

// The reads of a whole-bank image of 2^n banks, written the plain way.
uint8_t reference_read(const std::vector<uint8_t>& image, uint32_t address) {
    address &= 0xFFFFF;  // 20 address lines
    const uint32_t bank = address >> 16, offset = address & 0xFFFF;
    const uint32_t banks = uint32_t(image.size() / 0x10000);
    if (bank == 0) return (ws_color_mode || offset < 0x4000) ? ws_internal_ram[offset] : 0xFF;
    if (bank == 1) return ws_sram_size ? ws_sram[((ws_ports[0xC1] << 16) | offset) % ws_sram_size] : 0xFF;
    if (bank < 4) return image[(ws_ports[0xC0 + bank] & (banks - 1)) * 0x10000 + offset];
    const uint32_t linear = (ws_ports[0xC0] & 0x0F) * 16 + (bank & 0x0F);
    return image[(linear % banks) * 0x10000 + offset];
}

TEST_F(MemoryMapTest, MatchesPlainBankArithmeticWhileBanksAndModeChange) {
    std::mt19937 rng(1234);
    const struct {
        uint32_t banks;
        uint8_t save_type;
    } cases[] = {{1, 0x00}, {2, 0x01}, {4, 0x03}, {16, 0x05}, {32, 0x02}};
    for (const auto& c : cases) {
        const uint32_t banks = c.banks;
        HeaderFields h;
        h.save_type = c.save_type;
        install_image(make_image(banks * 64 * KiB, h), 0);
        for (uint32_t i = 0; i < 0x10000; ++i) ws_internal_ram[i] = image_pattern(i + 11);
        for (uint32_t i = 0; i < sizeof ws_sram; ++i) ws_sram[i] = image_pattern(i + 29);
        for (int round = 0; round < 64; ++round) {
            // Changed through the ports and the system selection, as programs do.
            ws_port_write(0xC0, uint8_t(rng()));
            ws_port_write(0xC1, uint8_t(rng()));
            ws_port_write(0xC2, uint8_t(rng()));
            ws_port_write(0xC3, uint8_t(rng()));
            ws_set_system(uint8_t(rng() & 1));
            for (int n = 0; n < 512; ++n) {
                const uint32_t address = rng() % 0x110000;
                ASSERT_EQ(ws_mem_read8(address), reference_read(image_, address))
                    << "banks " << banks << " address " << std::hex << address << " C0 " << int(ws_ports[0xC0])
                    << " C1 " << int(ws_ports[0xC1])
                    << " C2 " << int(ws_ports[0xC2]) << " C3 " << int(ws_ports[0xC3]);
            }
        }
    }
}

TEST_F(MemoryMapTest, BankPortWritesThroughThePortSwitchBanks) {
    install_image(make_image(256 * KiB), 0);
    ws_port_write(0xC2, 0x01);
    EXPECT_EQ(ws_mem_read8(0x20000), image_[0x10000]);
    ws_port_write(0xC2, 0x03);
    EXPECT_EQ(ws_mem_read8(0x20000), image_[0x30000]);
    ws_port_write(0xC0, 0x00);
    EXPECT_EQ(ws_mem_read8(0x40005), image_[0x00005]);  // linear 4 of 4 banks
}

// The CPU reads code straight from the page under CS:IP and keeps that page
// from one run to the next. Banks put back as a loaded state puts them, or
// CS set from outside, between two runs: the next run reads the new code.
TEST_F(MemoryMapTest, CodeFollowsBanksAndCsChangedBetweenRuns) {
    std::vector<uint8_t> image = make_image(256 * KiB);
    // At the start of banks 1 and 2: DS = 0, [0x100] = the bank's mark, stop.
    for (uint8_t bank : {1, 2}) {
        const uint8_t code[] = {0x31, 0xC0, 0x8E, 0xD8, 0xC6, 0x06, 0x00, 0x01, uint8_t(0x10 * bank), 0xEB, 0xFE};
        std::copy(std::begin(code), std::end(code), image.begin() + bank * 0x10000);
    }
    install_image(std::move(image), 1);
    ws_port_write(WS_PORT_BANK_ROM0, 1);
    ws_port_write(WS_PORT_BANK_ROM1, 1);
    const auto run_at = [](uint16_t cs) {
        ws_internal_ram[0x100] = 0;
        ws_cpu_set_reg(WS_REG_CS, cs);
        ws_cpu_set_reg(WS_REG_IP, 0);
        ws_cpu_run(200);
        return ws_internal_ram[0x100];
    };
    EXPECT_EQ(run_at(0x2000), 0x10);
    ws_ports[WS_PORT_BANK_ROM0] = 2;  // as a loaded state sets it
    ws_record_changed();
    EXPECT_EQ(run_at(0x2000), 0x20);
    EXPECT_EQ(run_at(0x3000), 0x10);  // the same IP, another CS, the same pages
}

}  // namespace
