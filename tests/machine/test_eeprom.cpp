// The two serial EEPROMs through their ports: the command set, the write
// enable latch, status bits, sizes and the console EEPROM's owner area.
#include "machine_fixture.h"
#include "ws_internal.h"

namespace {

constexpr uint8_t kCart = 0xC4;     // data, command at +2, control at +4
constexpr uint8_t kConsole = 0xBA;

// Command words for a chip with n address bits.
uint16_t read_cmd(int n, uint32_t a) { return uint16_t((6u << n) | a); }
uint16_t write_cmd(int n, uint32_t a) { return uint16_t((5u << n) | a); }
uint16_t erase_cmd(int n, uint32_t a) { return uint16_t((7u << n) | a); }
uint16_t special(int n, uint32_t which) { return uint16_t((4u << n) | which << (n - 2)); }
uint16_t ewds(int n) { return special(n, 0); }
uint16_t wral(int n) { return special(n, 1); }
uint16_t eral(int n) { return special(n, 2); }
uint16_t ewen(int n) { return special(n, 3); }

class EepromTest : public MachineTest {
protected:
    void insert(uint8_t save_type, uint8_t version = 0, uint8_t color = 0) {
        std::vector<uint8_t> image = make_image(64 * 1024);
        image[image.size() - 5] = save_type;
        image[image.size() - 7] = version;
        install_image(image, color);
    }
    // Data word, command word, then the control byte; returns the status.
    uint8_t send(uint8_t base, uint16_t command, uint8_t control, uint16_t data = 0) {
        ws_port_write(base, uint8_t(data));
        ws_port_write(base + 1, uint8_t(data >> 8));
        ws_port_write(base + 2, uint8_t(command));
        ws_port_write(base + 3, uint8_t(command >> 8));
        ws_port_write(base + 4, control);
        return ws_port_read(base + 4);
    }
    uint16_t read(uint8_t base, int n, uint32_t a) {
        send(base, read_cmd(n, a), 0x10);
        return uint16_t(ws_port_read(base) | ws_port_read(base + 1) << 8);
    }
    void write(uint8_t base, int n, uint32_t a, uint16_t v) { send(base, write_cmd(n, a), 0x20, v); }
    void command(uint8_t base, uint16_t c) { send(base, c, 0x40); }
};

struct Chip {
    uint8_t save_type;
    uint32_t bytes;
    int bits;
};
const Chip kChips[] = {{0x10, 128, 6}, {0x50, 1024, 10}, {0x20, 2048, 10}};

TEST_F(EepromTest, CartridgeCommandSet) {
    for (const Chip& c : kChips) {
        SCOPED_TRACE(c.bytes);
        insert(c.save_type);
        const uint32_t words = c.bytes / 2, last = words - 1;
        ASSERT_EQ(ws_battery_memory().size, c.bytes);
        ASSERT_EQ(ws_battery_memory().data, ws_eeprom);
        EXPECT_EQ(read(kCart, c.bits, 3), 0xFFFF) << "a new chip is erased";

        // Write-disabled from power on: WRITE, ERASE, WRAL and ERAL do nothing.
        write(kCart, c.bits, 3, 0x1234);
        send(kCart, wral(c.bits), 0x40, 0x5555);
        EXPECT_EQ(read(kCart, c.bits, 3), 0xFFFF);

        command(kCart, ewen(c.bits));
        write(kCart, c.bits, 3, 0x1234);
        write(kCart, c.bits, last, 0xBEEF);
        EXPECT_EQ(ws_eeprom[6], 0x34) << "word n is bytes 2n (low) and 2n+1";
        EXPECT_EQ(ws_eeprom[7], 0x12);
        // The data port shows the last READ, not what was written.
        EXPECT_EQ(ws_port_read(kCart), 0xFF);
        EXPECT_EQ(read(kCart, c.bits, 3), 0x1234);
        EXPECT_EQ(read(kCart, c.bits, last), 0xBEEF);
        // 1 KiB chips take 10 address bits but use 9.
        if (c.save_type == 0x50) {
            EXPECT_EQ(read(kCart, c.bits, 512 + 3), 0x1234);
        }

        send(kCart, erase_cmd(c.bits, 3), 0x40);
        EXPECT_EQ(read(kCart, c.bits, 3), 0xFFFF);
        send(kCart, wral(c.bits), 0x40, 0xA55A);
        for (uint32_t w = 0; w < words; w += 7) ASSERT_EQ(read(kCart, c.bits, w), 0xA55A) << w;
        command(kCart, eral(c.bits));
        for (uint32_t w = 0; w < words; w += 7) ASSERT_EQ(read(kCart, c.bits, w), 0xFFFF) << w;

        command(kCart, ewds(c.bits));
        write(kCart, c.bits, 3, 0x4321);
        EXPECT_EQ(read(kCart, c.bits, 3), 0xFFFF);

        // Without its start bit a command is not one.
        command(kCart, ewen(c.bits));
        send(kCart, uint16_t(write_cmd(c.bits, 4) & ~(1u << (c.bits + 2))), 0x20, 0x7777);
        EXPECT_EQ(read(kCart, c.bits, 4), 0xFFFF);

        // A reset keeps the bytes and disables writing again.
        write(kCart, c.bits, 5, 0x0505);
        ws_io_reset();
        write(kCart, c.bits, 5, 0x0606);
        EXPECT_EQ(read(kCart, c.bits, 5), 0x0505);
    }
}

TEST_F(EepromTest, StatusBits) {
    insert(0x10);
    EXPECT_EQ(ws_port_read(0xC8), 0x02) << "idle: ready";
    EXPECT_EQ(send(kCart, read_cmd(6, 1), 0x10) & 0x7F, 0x03);
    EXPECT_EQ(send(kCart, ewen(6), 0x40), 0x02) << "a command without data clears read-done";
    EXPECT_EQ(send(kCart, write_cmd(6, 1), 0x20, 9) & 0x7E, 0x02);
    send(kCart, read_cmd(6, 1), 0x10);
    EXPECT_EQ(send(kCart, write_cmd(6, 1), 0x20, 9), 0x03) << "WRITE leaves read-done";
    EXPECT_EQ(send(kCart, read_cmd(6, 1), 0x80), 0x03) << "abort leaves read-done";
    EXPECT_EQ(send(kCart, read_cmd(6, 1), 0x30), 0x02) << "two start bits: nothing runs";
    EXPECT_EQ(send(kCart, read_cmd(6, 1), 0x00), 0x02);
    // The control port acts on the same value again.
    write(kCart, 6, 1, 0x1111);
    write(kCart, 6, 2, 0x2222);
    EXPECT_EQ(read(kCart, 6, 1), 0x1111);
    EXPECT_EQ(read(kCart, 6, 2), 0x2222);
}

TEST_F(EepromTest, NoCartridgeEepromReadsErased) {
    for (uint8_t save_type : {0x00, 0x01}) {
        insert(save_type);
        command(kCart, ewen(6));
        write(kCart, 6, 1, 0x1234);
        EXPECT_EQ(read(kCart, 6, 1), 0xFFFF);
        EXPECT_EQ(ws_eeprom_size, 0u);
    }
}

TEST_F(EepromTest, ConsoleEepromOwnerAreaAndProtection) {
    insert(0x00);
    ASSERT_EQ(ws_console_eeprom().size, 128u);
    // Owner "ZEB", born 2000-01-01, volume 3 on a Color.
    EXPECT_EQ(read(kConsole, 6, 0x30), 0x0F24);
    EXPECT_EQ(read(kConsole, 6, 0x31), 0x000C);
    EXPECT_EQ(read(kConsole, 6, 0x38), 0x0020);
    EXPECT_EQ(read(kConsole, 6, 0x39), 0x0101);
    EXPECT_EQ(ws_internal_eeprom[0x83], 0x03);

    // Started as by the boot program: protected from 0x60 on, game data below.
    EXPECT_EQ(ws_port_read(0xBE), 0x82) << "protected, ready, the READ just started still going";
    write(kConsole, 6, 0x2F, 0x1122);
    write(kConsole, 6, 0x30, 0x3344);
    EXPECT_EQ(read(kConsole, 6, 0x2F), 0x1122);
    EXPECT_EQ(read(kConsole, 6, 0x30), 0x0F24);

    // Header version bit 7 leaves it open until a game sets bit 7 itself.
    insert(0x00, 0x80);
    EXPECT_EQ(ws_port_read(0xBE) & 0x80, 0);
    write(kConsole, 6, 0x30, 0x3344);
    EXPECT_EQ(read(kConsole, 6, 0x30), 0x3344);
    ws_port_write(0xBE, 0x80);
    EXPECT_EQ(ws_port_read(0xBE) & 0x80, 0x80);
    write(kConsole, 6, 0x31, 0x5566);
    EXPECT_EQ(read(kConsole, 6, 0x31), 0x000C);
    // Its bytes stay across a reset; the protection comes back.
    ws_io_reset();
    EXPECT_EQ(read(kConsole, 6, 0x30), 0x3344);
}

// The console's word is there at once, but every READ clears status bit 0
// until the word would have been shifted out; the cartridge's keeps it.
TEST_F(EepromTest, ConsoleReadClearsReadDoneForItsTime) {
    insert(0x10);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(read(kConsole, 6, 0x30), 0x0F24) << round;
        EXPECT_EQ(ws_port_read(0xBE) & 0x03, 0x02) << round;
        ws_machine.driver.clock += 255;
        EXPECT_EQ(ws_port_read(0xBE) & 0x03, 0x02) << round;
        ws_machine.driver.clock += 1;
        EXPECT_EQ(ws_port_read(0xBE) & 0x03, 0x03) << round;
    }
    read(kConsole, 6, 0x30);
    command(kConsole, ewen(6));
    ws_machine.driver.clock += 1000;
    EXPECT_EQ(ws_port_read(0xBE) & 0x03, 0x02) << "a later command ends the READ's wait";
    EXPECT_EQ(send(kCart, read_cmd(6, 1), 0x10) & 0x03, 0x03) << "the cartridge's READ";
}

// A Color has 2 KiB with 10 address bits in colour mode; out of it, mono
// games reach its first 128 bytes with 6-bit commands.
TEST_F(EepromTest, ColorConsoleEepromSizeFollowsColourMode) {
    insert(0x00, 0x80, 1);
    ASSERT_EQ(ws_console_eeprom().size, 2048u);
    EXPECT_EQ(read(kConsole, 6, 0x30), 0x0F24);
    ws_port_write(0x60, 0x80);
    EXPECT_EQ(read(kConsole, 10, 0x30), 0x0F24);
    write(kConsole, 10, 0x3FF, 0xCAFE);
    EXPECT_EQ(ws_internal_eeprom[0x7FE], 0xFE);
    EXPECT_EQ(read(kConsole, 10, 0x3FF), 0xCAFE);
}

}  // namespace
