/*
 * Saves and loads 0x00RRGGBB pictures as PNG files through libpng. Writing goes row by row through
 * the classic write calls, while reading uses the simplified png_image interface and decodes the
 * picture in one go. Both report failure by returning false with a message, and a write that fails
 * after creating its file removes it again.
 */
#include "host_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {
// Returns false so a caller can fail in one statement; error may be null when no message is
// wanted.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}
}  // namespace

bool HostPng::Write(const char* path, const uint32_t* pixels, int width, int height, std::string* error) {
    if (!path || !pixels || width <= 0 || height <= 0) return Fail(error, "no picture to write");
    FILE* file = std::fopen(path, "wb");
    if (!file) return Fail(error, std::string("cannot create ") + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(size_t(width) * 3);
    // libpng reports errors by longjmp; everything with a destructor exists
    // before the jump target is set.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::remove(path);
        return Fail(error, std::string("cannot write ") + path);
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* src = pixels + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            // Three bytes in file order, without the top byte: 0x00112233 is stored as 11, 22, 33
            // hex.
            row[size_t(x) * 3 + 0] = png_byte(src[x] >> 16);
            row[size_t(x) * 3 + 1] = png_byte(src[x] >> 8);
            row[size_t(x) * 3 + 2] = png_byte(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a failing close counts as a failed write.
    if (std::fclose(file) != 0) {
        std::remove(path);
        return Fail(error, std::string("cannot write ") + path);
    }
    return true;
}

bool HostPng::Read(const char* path, std::vector<uint32_t>* pixels, int* width, int* height, std::string* error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return Fail(error, std::string("cannot read ") + (path ? path : ""));
    image.format = PNG_FORMAT_RGB;
    // The buffer starts zeroed, and with a null background libpng composites transparent pixels
    // straight onto it, so they come out over black.
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    // Row stride 0 means tightly packed rows, so pixel i sits at i * 3 even across row ends. The
    // caller's outputs stay untouched until this succeeds.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return Fail(error, std::string("cannot decode ") + path);
    }
    *width = int(image.width);
    *height = int(image.height);
    pixels->resize(size_t(image.width) * image.height);
    for (size_t i = 0; i < pixels->size(); ++i)
        (*pixels)[i] = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return true;
}
