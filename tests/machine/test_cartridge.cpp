// Loading images: header, machine type, log lines, the game fix, and images
// of every size staying inside their buffers.
#include <cstring>

#include "machine_fixture.h"
#include "ws_internal.h"

namespace {

constexpr uint32_t KiB = 1024;
constexpr uint32_t MiB = 1024 * KiB;

class CartridgeTest : public MachineTest {};

// The chosen model wins; only AUTO asks the header's colour flag (bit 0),
// and the file's name never counts.
TEST_F(CartridgeTest, ModelFromTheChoiceOrTheHeaderNeverTheName) {
    struct Case {
        const char* name;
        uint8_t color_flag;
        int model;
        uint8_t color;
    };
    const Case cases[] = {
        {"game.wsc", 0, WS_MODEL_AUTO, 0},  {"game.ws", 1, WS_MODEL_AUTO, 1},   {"game.ws", 3, WS_MODEL_AUTO, 1},
        {"game.ws", 2, WS_MODEL_AUTO, 0},   {"game.ws", 0x81, WS_MODEL_AUTO, 1}, {"game.ws", 0, WS_MODEL_COLOR, 1},
        {"game.wsc", 1, WS_MODEL_MONO, 0},  {"game.ws", 1, WS_MODEL_COLOR, 1},
    };
    for (const Case& c : cases) {
        HeaderFields h;
        h.min_system = c.color_flag;
        const std::string path = write_file(c.name, make_image(64 * KiB, h));
        ws_color_mode = 1 - c.color;
        ASSERT_EQ(ws_load_file(c.name, c.model), 1) << c.name;
        EXPECT_EQ(ws_color_mode, c.color) << c.name << " byte 1 = " << int(c.color_flag) << " model " << c.model;
        std::remove(path.c_str());
    }
}

TEST_F(CartridgeTest, LoadWritesItsLogLinesAndSetsCyclesPerLine) {
    HeaderFields h;
    h.developer = 0x1A;
    h.cart_id = 0x0B;
    write_file("game.ws", make_image(64 * KiB, h));
    ws_cyclesByLine = 77;
    ASSERT_EQ(ws_load_file("game.ws", WS_MODEL_AUTO), 1);
    EXPECT_EQ(read_log(),
              "===== Log On =====\n"
              "developper Id: 0x1a\n"
              "Game Id: 0x0b\n"
              "audio: using audio library\n");
    EXPECT_EQ(ws_cyclesByLine, 256u);
}

TEST_F(CartridgeTest, MissingFileIsRefusedAndLeavesNoImage) {
    EXPECT_EQ(ws_load_file("missing.ws", WS_MODEL_AUTO), 0);
    EXPECT_EQ(ws_rom, nullptr);
}

TEST_F(CartridgeTest, HeaderSetsRotationAndEepromSize) {
    HeaderFields h;
    h.flags = 0x01;
    h.save_type = 0x50;
    write_file("tall.ws", make_image(128 * KiB, h));
    ASSERT_EQ(ws_load_file("tall.ws", WS_MODEL_AUTO), 1);
    EXPECT_EQ(ws_rom_is_rotated(), 1);
    EXPECT_EQ(ws_eeprom_size, 1024u) << "save type 0x50: a 1 KiB EEPROM";
    EXPECT_EQ(ws_cart_header().save_type, 0x50);
    EXPECT_TRUE(ws_cart_header().vertical());
    EXPECT_EQ(std::memcmp(ws_rom_header, ws_rom + ws_rom_size - 10, 10), 0);

    h.flags = 0xFE;
    write_file("wide.ws", make_image(128 * KiB, h));
    ASSERT_EQ(ws_load_file("wide.ws", WS_MODEL_AUTO), 1);
    EXPECT_EQ(ws_rom_is_rotated(), 0);
}

TEST_F(CartridgeTest, GameFixPatchesOnlyItsGame) {
    struct Case {
        uint8_t developer, cart_id;
        uint32_t size;
        bool patched;
    };
    const Case cases[] = {
        {0x01, 0x27, 1 * MiB, true},
        {0x01, 0x27, 2 * MiB, true},
        {0x01, 0x26, 1 * MiB, false},
        {0x02, 0x27, 1 * MiB, false},
        // Too small for the patch offsets: loads unpatched.
        {0x01, 0x27, 512 * KiB, false},
        {0x01, 0x27, 0xFFFEC, false},
    };
    const uint8_t jump[] = {0xEA, 0x00, 0x00, 0x00, 0x20};
    for (const Case& c : cases) {
        HeaderFields h;
        h.developer = c.developer;
        h.cart_id = c.cart_id;
        const std::vector<uint8_t> image = make_image(c.size, h);
        write_file("fix.ws", image);
        ASSERT_EQ(ws_load_file("fix.ws", WS_MODEL_AUTO), 1);
        if (c.patched) {
            EXPECT_EQ(std::memcmp(ws_rom + 0xFFFE8, jump, 5), 0) << std::hex << c.size;
            EXPECT_EQ(std::memcmp(ws_rom + 0xFFFED, image.data() + 0xFFFED, c.size - 0xFFFED), 0);
            EXPECT_EQ(std::memcmp(ws_rom, image.data(), 0xFFFE8), 0);
        } else {
            EXPECT_EQ(std::memcmp(ws_rom, image.data(), c.size), 0)
                << std::hex << int(c.developer) << " " << int(c.cart_id) << " " << c.size;
        }
    }
}

TEST_F(CartridgeTest, PatchedBytesShowAtTopOfMap) {
    HeaderFields h;
    h.developer = 0x01;
    h.cart_id = 0x27;
    write_file("fix.ws", make_image(1 * MiB, h));
    ASSERT_EQ(ws_load_file("fix.ws", WS_MODEL_AUTO), 1);
    reset_machine_state();
    const uint8_t jump[] = {0xEA, 0x00, 0x00, 0x00, 0x20};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ws_mem_read8(0xFFFE8 + i), jump[i]) << i;
}

// The byte an address should read for an image padded with 0xFF to whole
// banks, banks 2-3 counted from the image start, the linear banks from its end.
uint8_t padded_read(const std::vector<uint8_t>& image, uint32_t address) {
    const uint64_t size = image.size();
    const uint64_t ring = (size + 0xFFFF) / 0x10000 * 0x10000;
    const uint32_t bank = address >> 16, offset = address & 0xFFFF;
    uint64_t pos;
    if (bank == 2 || bank == 3) {
        pos = uint64_t(ws_ports[0xC0 + bank]) * 0x10000 % ring + offset;
    } else {
        const uint64_t linear = (ws_ports[0xC0] & 0x0F) * 16u + (bank & 0x0F);
        const uint64_t below_top = (256 - linear) * 0x10000 - offset;  // bytes from here to the top
        pos = (size + ring * 256 - below_top) % ring;
    }
    return pos < size ? image[pos] : 0xFF;
}

TEST_F(CartridgeTest, ImagesOfAnySizeStayInsideTheirBuffers) {
    struct Case {
        uint32_t size;
        bool loads;
    };
    const Case cases[] = {
        {0, false}, {9, false}, {10, true}, {100 * KiB, true}, {17 * MiB, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        HeaderFields h;
        h.developer = 0x01;
        h.cart_id = 0x27;  // the game fix must skip small images
        h.flags = 0x01;
        h.save_type = 0x03;  // SRAM for the DMA below
        const std::vector<uint8_t> image = make_image(c.size, h);
        write_file("odd.ws", image);
        ws_memory_init(nullptr, 0);
        ASSERT_EQ(ws_load_file("odd.ws", WS_MODEL_AUTO), c.loads ? 1 : 0);
        if (!c.loads) {
            EXPECT_EQ(ws_rom, nullptr);
            continue;
        }
        ASSERT_EQ(ws_rom_size, c.size);
        EXPECT_EQ(ws_rom_is_rotated(), 1);
        reset_machine_state();
        // As loaded: the 17 MiB image is large enough to take the game fix.
        const std::vector<uint8_t> loaded(ws_rom, ws_rom + ws_rom_size);
        EXPECT_EQ(loaded != image, c.size >= 0xFFFED);

        // Every bank setting, every ROM address: the read matches the padded
        // mirror, and only the 64 KiB steps change between settings.
        for (uint32_t setting = 0; setting < 16; ++setting) {
            ws_port_write(0xC0, uint8_t(setting));
            ws_port_write(0xC2, uint8_t(setting * 17));
            ws_port_write(0xC3, uint8_t(0xFF - setting));
            for (uint32_t a = 0x20000; a < 0x100000; a += (a & 0xFFFF) < 0xFFF0 ? 0x1F1 : 1)
                ASSERT_EQ(ws_mem_read8(a), padded_read(loaded, a)) << std::hex << a << " setting " << setting;
        }
        // Top of the linear space is the image's end, whatever its size.
        ws_port_write(0xC0, 0x0F);
        for (uint32_t i = 1; i <= 10; ++i) EXPECT_EQ(ws_mem_read8(0x100000 - i), loaded[c.size - i]) << i;

        for (uint32_t a = 0; a < 0x110000; a += 0x3F) ws_mem_write8(a, uint8_t(a));
        EXPECT_EQ(std::memcmp(ws_rom, loaded.data(), c.size), 0);

        // Colour DMA from the top of the 20-bit source space into RAM.
        ws_color_mode = 1;
        ws_ports[0x60] = 0x80;
        ws_ports[0xA0] = 0x00;
        load_dma(0xFFF00, 0x001000, 0x100);
        ws_port_write(0x48, 0x80);
        ws_color_mode = 0;
        for (uint32_t i = 0; i < 0x100; ++i)
            ASSERT_EQ(ws_internal_ram[0x1000 + i], padded_read(loaded, 0xFFF00 + i)) << i;
    }
}

TEST_F(CartridgeTest, ExactRingPositionsOfOddImages) {
    // 100 KiB = one whole bank and 36 KiB; the rest of the second bank is 0xFF.
    std::vector<uint8_t> image = make_image(100 * KiB);
    write_file("odd.ws", image);
    ASSERT_EQ(ws_load_file("odd.ws", WS_MODEL_AUTO), 1);
    reset_machine_state();
    struct Case {
        uint8_t c0, c2;
        uint32_t address;
        int image_offset;  // -1: padding
    };
    const Case cases[] = {
        {0x2F, 0x01, 0x20000, 0x10000}, {0x2F, 0x01, 0x28FFF, 0x18FFF}, {0x2F, 0x01, 0x29000, -1},
        {0x2F, 0x02, 0x20123, 0x00123}, {0x2F, 0x03, 0x20000, 0x10000},
        // Linear bank 0xFF ends with the file's last byte; 0xFE starts with padding.
        {0x2F, 0x00, 0xFFFFF, 100 * 1024 - 1}, {0x2F, 0x00, 0xF0000, 100 * 1024 - 0x10000},
        {0x2F, 0x00, 0xE0000, -1}, {0x2F, 0x00, 0xE7000, 0x00000},
    };
    for (const Case& c : cases) {
        ws_port_write(0xC0, c.c0);
        ws_port_write(0xC2, c.c2);
        EXPECT_EQ(ws_mem_read8(c.address), c.image_offset < 0 ? 0xFF : image[c.image_offset])
            << std::hex << c.address << " C2 " << int(c.c2);
    }
}

TEST_F(CartridgeTest, ReloadingReplacesTheImage) {
    write_file("a.ws", std::vector<uint8_t>(64 * KiB, 0x11));
    write_file("b.ws", std::vector<uint8_t>(64 * KiB, 0x22));
    ASSERT_EQ(ws_load_file("a.ws", WS_MODEL_AUTO), 1);
    EXPECT_EQ(ws_mem_read8(0xF0000), 0x11);
    ASSERT_EQ(ws_load_file("b.ws", WS_MODEL_AUTO), 1);
    EXPECT_EQ(ws_mem_read8(0xF0000), 0x22);
    EXPECT_EQ(ws_load_file("missing.ws", WS_MODEL_AUTO), 0);
    EXPECT_EQ(ws_mem_read8(0xF0000), 0x22);
}

}  // namespace
