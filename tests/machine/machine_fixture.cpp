/*
 * Puts the machine's global state into a known condition around each test and builds the cartridge
 * images it runs on. SetUp enters a fresh temporary directory, starts the log there and
 * initialises the machine without a cartridge; install_image repeats that initialisation with an
 * image. TearDown detaches the callbacks, cartridge and log before it removes the directory.
 */
#include "machine_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "os_log.h"
#include "ws_internal.h"

// The product wraps at 32 bits and its top byte is mixed with the bank number: offset 1 gives
// 0x9E, offset 0x10000 gives 0x79 ^ 0x3B = 0x42.
uint8_t image_pattern(uint32_t offset) {
    return uint8_t((offset * 2654435761u) >> 24 ^ (offset >> 16) * 0x3B);
}

std::vector<uint8_t> make_image(uint32_t size, const HeaderFields& header) {
    std::vector<uint8_t> image(size);
    for (uint32_t i = 0; i < size; ++i) image[i] = image_pattern(i);
    // Smaller images get no header. Bytes 3 and 7 to 9 of the header keep their pattern values.
    if (size >= 10) {
        uint8_t* h = image.data() + size - 10;
        h[0] = header.developer;
        h[1] = header.min_system;
        h[2] = header.cart_id;
        h[4] = header.rom_size;
        h[5] = header.save_type;
        h[6] = header.flags;
    }
    return image;
}

void load_dma(uint32_t source, uint32_t dest, uint16_t count) {
    // The top byte of dest comes before its low bytes: source 0x21234, dest 0x0100 and count 0x10
    // are written as 34 12 02 00 00 01 10 00.
    const uint8_t values[] = {uint8_t(source), uint8_t(source >> 8), uint8_t(source >> 16), uint8_t(dest >> 16),
                              uint8_t(dest),   uint8_t(dest >> 8),   uint8_t(count),        uint8_t(count >> 8)};
    for (uint32_t i = 0; i < 8; ++i) ws_port_write(0x40 + i, values[i]);
}

void reset_machine_state() {
    ws_memory_reset();
    ws_io_reset();
    ws_sound_reset();
}

void MachineTest::SetUp() {
    previous_dir_ = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "zeb_machine_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
    LogUse((dir_ + "/log.zeblog").c_str());
    LogOpen();
    WsCallbacks callbacks;
    callbacks.log = [](void*, const char* text) { LogPrint("%s", text); };
    ws_set_callbacks(callbacks);
    ws_color_mode = 0;
    ws_memory_init(nullptr, 0);
    ws_io_init();
    reset_machine_state();
}

void MachineTest::TearDown() {
    ws_set_callbacks(WsCallbacks{});
    ws_memory_init(nullptr, 0);
    LogUse(nullptr);
    std::filesystem::current_path(previous_dir_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string MachineTest::write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir_ + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_TRUE(out.good()) << path;
    return path;
}

std::string MachineTest::read_log() const {
    std::ifstream in(dir_ + "/log.zeblog", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void MachineTest::install_image(std::vector<uint8_t> image, uint8_t color_mode) {
    image_ = std::move(image);
    ws_color_mode = color_mode;
    // The machine gets a pointer into image_, so image_ must not be resized or replaced while it
    // is installed.
    ws_memory_init(image_.data(), uint32_t(image_.size()));
    ws_io_init();
    reset_machine_state();
}
