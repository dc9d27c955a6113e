// Stand-in until the video unit lands.
#include "ws_video.h"

void ws_video_init() {}
void ws_video_reset() {}
void ws_video_set_mode(uint8_t) {}
void ws_video_port_write(uint8_t, uint8_t) {}
void ws_video_ram_write(uint32_t, uint8_t) {}
void ws_video_render_line(uint16_t*) {}
void ws_set_color_scheme(int) {}
