// wsframe CARTRIDGE FRAMES [OUT.png]: runs a cartridge headless, prints the
// hash of the last frame and optionally writes it as a PNG. Used to look at
// a test cartridge's picture and to regenerate its expected hash.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "frame_tool.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: wsframe CARTRIDGE FRAMES [OUT.png]\n");
    return 2;
  }
  char* end = nullptr;
  long frames = std::strtol(argv[2], &end, 10);
  if (*end != '\0' || frames < 1 || frames > 100000) {
    std::fprintf(stderr, "wsframe: FRAMES must be a number from 1 to 100000\n");
    return 2;
  }
  std::vector<uint16_t> frame = FrameTool::Run(argv[1], static_cast<int>(frames));
  if (frame.empty()) {
    std::fprintf(stderr, "wsframe: cannot load %s\n", argv[1]);
    return 1;
  }
  std::printf("0x%016" PRIx64 "\n", FrameTool::Hash(frame));
  if (argc == 4 && !FrameTool::WritePng(argv[3], frame)) {
    std::fprintf(stderr, "wsframe: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
