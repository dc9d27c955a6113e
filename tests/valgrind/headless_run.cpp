// headless_run CARTRIDGE FRAMES: runs a cartridge the way the application
// does, without a window: batches of ten console frames with only the last
// drawn, the picture recreated as a texture and drawn scaled into a 320 x 240
// target, and a changing pad. Made to run under valgrind.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Draw2D.h"
#include "ws.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: headless_run CARTRIDGE FRAMES\n");
        return 2;
    }
    char* end = nullptr;
    const long frames = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || frames < 1) {
        std::fprintf(stderr, "headless_run: FRAMES must be a positive number\n");
        return 2;
    }
    if (!ws_init(argv[1])) {
        std::fprintf(stderr, "headless_run: cannot load %s\n", argv[1]);
        return 1;
    }
    ws_set_system(2);
    ws_set_color_scheme(0);
    ws_reset();

    std::vector<uint16_t> picture(WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT);
    std::vector<uint16_t> screen(320 * 240);
    Draw2D draw;
    draw.SetSize(320, 240);
    draw.SetTarget(screen.data());
    Texture texture;
    for (long f = 0; f < frames; ++f) {
        // Each pad direction and button in turn, a few frames each.
        for (int b = 0; b < 7; ++b) ws_buttons[b] = (f / 8) % 8 == b;
        const int shown = f % 10 == 9 || f == frames - 1;
        while (!ws_run_line(picture.data(), shown)) {
        }
        if (!shown) continue;
        if (texture.Create(Texture::ATTR_RGB565, WS_SCREEN_WIDTH, WS_SCREEN_HEIGHT, picture.data(), 2, nullptr) !=
            TEXTURE_OK) {
            std::fprintf(stderr, "headless_run: texture creation failed at frame %ld\n", f);
            return 1;
        }
        draw.SetTexture(&texture);
        Rect dst{0, 0, 320, 240};
        draw.DrawTextureScaled(&dst, nullptr);
    }
    // Reading every pixel makes valgrind check that each was written.
    unsigned sum = 0;
    for (uint16_t v : screen) sum += v;
    std::printf("%ld frames, screen sum %u\n", frames, sum);
    return 0;
}
