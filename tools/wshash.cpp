// wshash CARTRIDGE FRAMES mono|color|auto [speaker]: runs a cartridge headless
// and prints one hash of every frame's picture, one of all its sound and one
// of the processor's registers, the internal RAM and the ports after every
// frame, so that a change meant to alter none of them (a faster path) can
// be checked against a run from before it. Buttons follow a fixed pattern (each in
// turn, held 4 frames in 16) and one frame in five is not drawn, so input
// and frames left undrawn are part of what is compared.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ws.h"
#include "ws_cpu.h"
#include "ws_state.h"

namespace {

constexpr uint64_t kFnvStart = 0xCBF29CE484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;

void HashWord(uint64_t* h, uint16_t v) {
  *h = (*h ^ (v & 0xFF)) * kFnvPrime;
  *h = (*h ^ (v >> 8)) * kFnvPrime;
}

void HashSamples(void* user, const int16_t* stereo, uint32_t frames) {
  uint64_t* h = static_cast<uint64_t*>(user);
  for (uint32_t i = 0; i < frames * 2; ++i) HashWord(h, uint16_t(stereo[i]));
}

void HashBytes(uint64_t* h, const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, bytes + i, sizeof v);
    *h = (*h ^ v) * kFnvPrime;
  }
}

// What a program can see of the machine: registers (FLAGS as PUSHF has it),
// RAM and ports.
void HashMachine(uint64_t* h) {
  for (int id = WS_REG_IP; id <= WS_REG_DS; ++id) HashWord(h, uint16_t(ws_cpu_get_reg(id)));
  HashBytes(h, ws_internal_ram, sizeof ws_internal_ram);
  HashBytes(h, ws_ports, sizeof ws_ports);
}

uint32_t ButtonsAt(long frame) {
  const long phase = frame % 16;
  return phase < 4 ? 1u << (frame / 16 % WS_BUTTON_COUNT) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5 || (argc == 5 && std::strcmp(argv[4], "speaker") != 0)) {
    std::fprintf(stderr, "usage: wshash CARTRIDGE FRAMES mono|color|auto [speaker]\n");
    return 2;
  }
  char* end = nullptr;
  const long frames = std::strtol(argv[2], &end, 10);
  if (*end != '\0' || frames < 1 || frames > 1000000) {
    std::fprintf(stderr, "wshash: FRAMES must be a number from 1 to 1000000\n");
    return 2;
  }
  const std::string_view model_name = argv[3];
  const int model = model_name == "mono" ? WS_MODEL_MONO : model_name == "color" ? WS_MODEL_COLOR
                    : model_name == "auto" ? WS_MODEL_AUTO : -1;
  if (model < 0) {
    std::fprintf(stderr, "wshash: the model is mono, color or auto, not '%s'\n", argv[3]);
    return 2;
  }
  uint64_t sound = kFnvStart;
  WsCallbacks callbacks;
  callbacks.user = &sound;
  callbacks.audio = HashSamples;
  ws_set_callbacks(callbacks);
  if (!ws_load_file(argv[1], model)) {
    std::fprintf(stderr, "wshash: cannot load %s\n", argv[1]);
    return 1;
  }
  ws_set_color_scheme(0);
  ws_set_audio_output(argc == 5 ? 1 : 0);
  uint64_t pictures = kFnvStart, machine = kFnvStart;
  for (long f = 0; f < frames; ++f) {
    ws_set_buttons(ButtonsAt(f));
    ws_run_frame(f % 5 != 3);
    const uint16_t* fb = ws_frame_buffer();
    for (int i = 0; i < WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT; ++i) HashWord(&pictures, fb[i]);
    HashMachine(&machine);
  }
  std::printf("frames %016" PRIx64 " sound %016" PRIx64 " machine %016" PRIx64 "\n", pictures, sound, machine);
  return 0;
}
