// shot_check SHOT.png CARTRIDGE FRAMES: whether a frontend's screenshot of
// our core is the picture this machine draws at FRAMES frames on a Color
// (the core's default model) with no button held. Prints how many pixels
// differ; exit 0 when none does.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frame_tool.h"
#include "ws.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: shot_check SHOT.png CARTRIDGE FRAMES\n");
        return 2;
    }
    const std::vector<uint16_t> shot = FrameTool::ReadPng(argv[1]);
    if (shot.empty()) {
        std::fprintf(stderr, "shot_check: %s is not a 224 x 144 PNG\n", argv[1]);
        return 1;
    }
    if (!ws_load_file(argv[2], WS_MODEL_COLOR)) {
        std::fprintf(stderr, "shot_check: cannot load %s\n", argv[2]);
        return 1;
    }
    const int frames = std::atoi(argv[3]);
    for (int f = 0; f < frames; ++f) ws_run_frame(1);
    const uint16_t* drawn = ws_frame_buffer();
    int differ = 0;
    for (size_t i = 0; i < shot.size(); ++i) differ += shot[i] != drawn[i];
    std::printf("%d of %zu pixels differ\n", differ, shot.size());
    return differ == 0 ? 0 : 1;
}
