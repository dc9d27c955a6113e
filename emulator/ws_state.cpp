// The one machine record. It sits in the CPU's object library, the lowest
// layer, so the CPU alone on a test bus links with it too.
#include "ws_state.h"

WsMachine ws_machine;
uint8_t* ws_rom = nullptr;
uint32_t ws_rom_size = 0;

WsCartHeader ws_parse_header(const uint8_t* h) {
    WsCartHeader c{};
    if (!h) return c;
    for (int i = 0; i < 10; ++i) c.raw[i] = h[i];
    c.developer = h[0];
    c.color_flag = h[1];
    c.game_id = h[2];
    c.version = h[3];
    c.rom_size_code = h[4];
    c.save_type = h[5];
    c.flags = h[6];
    c.mapper = h[7];
    c.checksum = uint16_t(h[8] | h[9] << 8);
    return c;
}
