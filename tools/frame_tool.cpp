/*
 * Pictures travel as flat, row-by-row vectors of 15-bit pixels, with an empty vector standing for
 * failure. Run takes one from the emulator core; Hash, WritePng and ReadPng then work without the
 * core. Writing goes through libpng's row calls under setjmp, reading through its simplified
 * png_image calls.
 */
#include "frame_tool.h"

#include <png.h>

#include <cstdio>

#include "ws.h"

std::vector<uint16_t> FrameTool::Run(const char* path, int frames) {
  if (!ws_load_file(path, WS_MODEL_AUTO)) return {};
  ws_set_color_scheme(0);
  for (int f = 0; f < frames; ++f) ws_run_frame(1);
  const uint16_t* fb = ws_frame_buffer();
  // The pixels are copied out, so the result does not change when the core draws again.
  return std::vector<uint16_t>(fb, fb + WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT);
}

uint64_t FrameTool::Hash(const std::vector<uint16_t>& frame) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint16_t v : frame) {
    h = (h ^ (v & 0xFF)) * 0x100000001B3ull;
    h = (h ^ (v >> 8)) * 0x100000001B3ull;
  }
  return h;
}

bool FrameTool::WritePng(const char* path, const std::vector<uint16_t>& frame) {
  if (frame.size() != static_cast<size_t>(WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT)) return false;
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by longjmp: nothing with a destructor is created
  // after setjmp, and the flag it changes is volatile.
  std::vector<png_byte> row(WS_SCREEN_WIDTH * 3);
  volatile bool ok = false;
  // An error in a libpng call below returns here with a nonzero value: the block is skipped, ok
  // stays false and the cleanup still runs.
  if (info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_IHDR(png, info, WS_SCREEN_WIDTH, WS_SCREEN_HEIGHT, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < WS_SCREEN_HEIGHT; ++y) {
      for (int x = 0; x < WS_SCREEN_WIDTH; ++x) {
        uint16_t v = frame[y * WS_SCREEN_WIDTH + x];
        int channel[3] = {(v >> 10) & 31, (v >> 5) & 31, v & 31};
        // Repeating the top bits at the bottom stretches 0..31 over 0..255: 31 gives 248 | 7 =
        // 255, 16 gives 128 | 4 = 132.
        for (int c = 0; c < 3; ++c) row[x * 3 + c] = static_cast<png_byte>((channel[c] << 3) | (channel[c] >> 2));
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // fclose is evaluated first, so the file is closed even when ok is false, and a failed final
  // flush counts as failure.
  return std::fclose(f) == 0 && ok;
}

std::vector<uint16_t> FrameTool::ReadPng(const char* path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return {};
  if (image.width != static_cast<png_uint_32>(WS_SCREEN_WIDTH) ||
      image.height != static_cast<png_uint_32>(WS_SCREEN_HEIGHT)) {
    // Needed on this path because png_image_finish_read, which releases the image itself, is not
    // reached.
    png_image_free(&image);
    return {};
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  std::vector<uint16_t> frame(WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT);
  for (size_t i = 0; i < frame.size(); ++i) {
    const png_byte* p = &rgb[i * 3];
    // The shift drops the repeated bits: 132 >> 3 is 16 again.
    frame[i] = static_cast<uint16_t>((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
  }
  return frame;
}
