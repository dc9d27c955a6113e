// The cartridge runner's only way into the machine: load, buttons, one
// frame at a time, and a look at the picture, RAM and ports afterwards.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Which console runs the cartridge.
enum CartModel { CART_MODEL_MONO = 0, CART_MODEL_COLOUR = 1, CART_MODEL_AUTO = 2 };

// Powers the console on with the image and resets it; false when the file
// cannot be read or the machine refuses it.
bool cart_machine_load(const std::string& image_path, int model);
// One bit per button, (1 << WS_BUTTON_X1) and so on.
void cart_machine_set_buttons(uint32_t mask);
// Runs up to the start of the next vertical blank, drawing every line.
void cart_machine_run_frame();
// The last picture, 224 x 144 RGB555.
std::vector<uint16_t> cart_machine_frame();
uint8_t cart_machine_ram(uint16_t address);
uint8_t cart_machine_port(uint8_t port);
bool cart_machine_is_colour();
