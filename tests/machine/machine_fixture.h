// Shared helpers for the machine tests: a clean machine, images built in
// memory or in a temporary directory that the test also works in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct HeaderFields {
    uint8_t developer = 0x00;
    uint8_t min_system = 0x00;
    uint8_t cart_id = 0x00;
    uint8_t rom_size = 0x00;
    uint8_t save_type = 0x00;
    uint8_t flags = 0x00;
};

// Every byte tells its own offset apart from its neighbours and from the
// same offset in other banks; the last 10 bytes are the header.
std::vector<uint8_t> make_image(uint32_t size, const HeaderFields& header = {});
uint8_t image_pattern(uint32_t offset);

// DMA source, destination and count into ports 0x40-0x47.
void load_dma(uint32_t source, uint32_t dest, uint16_t count);

// Ports, buttons, RAM, SRAM and the sound unit as after a reset; machine
// type as it was.
void reset_machine_state();

// Runs in its own temporary directory, left and removed at the end, with a
// fresh log file in it.
class MachineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes);
    std::string read_log() const;
    // Installs an in-memory image (kept alive by the fixture) as the cartridge.
    void install_image(std::vector<uint8_t> image, uint8_t color_mode);

    std::string dir_;
    std::string previous_dir_;
    std::vector<uint8_t> image_;
};
