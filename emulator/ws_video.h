// Video unit: tiles, maps, sprites and palettes into the RGB555 frame buffer.
#pragma once
#include <cstdint>

#include "ws_state.h"

// Colour modes: two banks of 512 (in mode 2 the bank bit reaches 2-bit
// tiles 512-1023).
constexpr int WS_TILE_COUNT = 1024;

extern uint16_t ws_color_scheme[16];      // RGB555 of each mono shade: the host's choice

void ws_video_init();
// The record was replaced: every decoded tile and colour is stale.
void ws_video_record_changed();
// A loaded record's display mode is one the unit knows, and the mono one
// on a mono console.
void ws_video_clamp_record();
void ws_video_reset();
void ws_video_set_mode(uint8_t value);
void ws_video_port_write(uint8_t port, uint8_t value);   // after the port byte is stored
// A store to palette RAM, before the byte is stored (it reads the other
// byte of the word). Tile RAM needs no notice: rows are compared when drawn.
void ws_video_ram_write(uint32_t offset, uint8_t value);
// The 8 pixel indices of one tile row as the screen shows them (a pointer
// into the decoded cache, valid until the tile is decoded again).
const uint8_t* ws_video_tile_row(uint32_t tile, uint32_t row, int vflip, int hflip, int bank);
// Draws one sprite's pixels of `line` into that line's 224 pixels. The
// window rectangle has inclusive edges; `window` says which side of it the
// sprite shows on.
enum { WS_SPRITE_EVERYWHERE, WS_SPRITE_INSIDE, WS_SPRITE_OUTSIDE };
void ws_video_draw_sprite(uint16_t* row_pixels, int line, int x, int y, uint32_t tile,
                          int palette, int hflip, int vflip, int window,
                          int win_left, int win_top, int win_right, int win_bottom);
// Line 144: copies the sprite table (and ports 0x05/0x06) for the next frame.
void ws_video_latch_sprites();
void ws_video_render_line(uint16_t* framebuffer);         // draws ws_current_line
