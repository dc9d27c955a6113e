// Video unit: tiles, maps, sprites and palettes into the RGB555 frame buffer.
#pragma once
#include <cstdint>

constexpr int WS_SCREEN_WIDTH = 224;
constexpr int WS_SCREEN_HEIGHT = 144;

void ws_video_init();
void ws_video_reset();
void ws_video_set_mode(uint8_t value);
void ws_video_port_write(uint8_t port, uint8_t value);   // sees the old port byte
void ws_video_ram_write(uint32_t offset, uint8_t value);  // sees the old RAM byte
void ws_video_render_line(uint16_t* framebuffer);         // draws ws_current_line
void ws_set_color_scheme(int scheme);
