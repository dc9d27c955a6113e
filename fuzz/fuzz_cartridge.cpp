// A cartridge image is both data and the program the CPU runs: load it,
// and run one or two frames with rendering, scripted buttons, a few port
// writes and a changed line length.
//
// Input: control, cycle step, one button byte per frame, eight (port, value)
// pairs, then the image. Control bits: 0 unused; 1-2 model (mono, colour,
// from the header); 3-4 colour scheme; 5 run a second frame; 6 reset before it;
// 7 apply the port writes. One frame is the default: a program lost in
// erased memory runs the CPU's whole allowance of free instructions in every
// slice, and fewer lines mean more inputs per second.
#include <cstring>

#include "fuzz_support.h"
#include "ws_internal.h"

namespace {
constexpr int kMaxFrames = 2;
constexpr int kPokes = 8;
// A frame ends at the vertical blank, or after the driver's cap when a
// game set the last line (port 0x16) below 144; never later.
constexpr int kMaxCallsPerFrame = WS_MAX_FRAME_LINES;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t control = in.Byte();
    const int8_t cycleStep = int8_t(in.Byte());
    uint8_t buttons[kMaxFrames];
    for (uint8_t& b : buttons) b = in.Byte();
    uint8_t pokes[kPokes][2];
    for (auto& p : pokes) {
        p[0] = in.Byte();
        p[1] = in.Byte();
    }
    size_t imageSize = 0;
    const uint8_t* image = in.Rest(&imageSize);

    const int model = (control >> 1) & 3;   // 2 and 3: from the header
    const int loaded = ws_load(image, uint32_t(imageSize), model > 2 ? WS_MODEL_AUTO : model);
    FUZZ_CHECK(loaded == (imageSize >= 10 ? 1 : 0));
    if (!loaded) return 0;
    ws_set_color_scheme((control >> 3) & 3);
    // The timing hot keys move the line length in steps of 10, also below
    // zero, where it reads as a huge unsigned number.
    ws_cyclesByLine = uint32_t(int32_t(256 + 10 * cycleStep));
    if (control & 0x80) {
        for (auto& p : pokes) ws_port_write(p[0], p[1]);
    }

    const int frames = (control & 0x60) ? 2 : 1;
    for (int frame = 0; frame < frames; ++frame) {
        if (frame == 1 && (control & 0x40)) ws_reset();   // the reset hot key
        ws_set_buttons(buttons[frame]);
        FUZZ_CHECK(ws_run_frame(1) <= kMaxCallsPerFrame);
    }
    return 0;
}
