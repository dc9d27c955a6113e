/*
 * Gives the draw tests their own answer for where pixels belong, worked out one pixel at a time.
 * OrientMap goes forward, from a source offset to its place in an unscaled draw; ScaledSource goes
 * backward, from a destination pixel to the source offset it reads; TextureOp then combines the
 * two colours. On the file side, Encode turns an ImageFile into bytes and WriteBytes stores them
 * inside a TempDir, so that a texture can be loaded by path. Attach points a Draw2D at the storage
 * of a Target, which must outlive the draws made on it.
 */
#pragma once
// Fixtures shared by the draw2d tests: a temporary directory, an image file
// writer and reference models of where each source pixel lands.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Draw2D.h"

namespace d2test {

// Owns its directory and deletes it with its contents at the end. An empty path_ means creation
// failed, and then nothing is deleted. A copy would hold the same path, and whichever object died
// first would take the directory from the other, so pass it by reference.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zeb_draw2d_XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        // mkdtemp overwrites the six X characters in place and needs a writable, null-terminated
        // buffer.
        buf.push_back('\0');
        if (mkdtemp(buf.data())) path_ = buf.data();
    }
    ~TempDir() {
        // With an error_code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    bool Ok() const { return !path_.empty(); }

private:
    std::string path_;
};

struct ImageFile {
    uint8_t bytesPerPixel = 2;
    uint8_t paletteCount = 0;
    uint16_t attr = Texture::ATTR_RGB565;
    uint32_t width = 0;
    uint32_t height = 0;
    // Stored as its 32-bit pattern: the default -1 becomes four 0xFF bytes, which no 16-bit colour
    // equals.
    int32_t key = -1;
    std::vector<uint8_t> palette;  // written as is, then padded to 4 bytes
    std::vector<uint8_t> pixels;
};

inline void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline std::vector<uint8_t> Encode(const ImageFile& f) {
    std::vector<uint8_t> out;
    out.push_back(f.bytesPerPixel);
    out.push_back(f.paletteCount);
    out.push_back(static_cast<uint8_t>(f.attr));
    out.push_back(static_cast<uint8_t>(f.attr >> 8));
    PutLe32(out, f.width);
    PutLe32(out, f.height);
    PutLe32(out, static_cast<uint32_t>(f.key));
    // The header is 16 bytes, so the palette alone decides the padding: three 2-byte colours end
    // at 22 and are filled up to 24.
    out.insert(out.end(), f.palette.begin(), f.palette.end());
    while (out.size() % 4) out.push_back(0xEE);
    out.insert(out.end(), f.pixels.begin(), f.pixels.end());
    return out;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream o(path, std::ios::binary);
    o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A kind-1 palette texture (2-byte RGB565 entries) loaded through the file.
inline int LoadPaletteTexture(Texture& t, const TempDir& dir, int w, int h, const std::vector<RGB565>& colours,
                              const std::vector<uint8_t>& indices, int32_t key) {
    ImageFile f;
    f.bytesPerPixel = 1;
    // The count is one byte, so at most 255 colours fit; 256 would be stored as 0.
    f.paletteCount = static_cast<uint8_t>(colours.size());
    f.attr = 1;
    f.width = static_cast<uint32_t>(w);
    f.height = static_cast<uint32_t>(h);
    f.key = key;
    for (RGB565 c : colours) {
        f.palette.push_back(static_cast<uint8_t>(c));
        f.palette.push_back(static_cast<uint8_t>(c >> 8));
    }
    f.pixels = indices;
    // The name is fixed, so a second call with the same directory overwrites the first file.
    const std::string path = dir.File("pal.img");
    WriteBytes(path, Encode(f));
    return t.CreateFromFile(path.c_str());
}

// Where source offset (u, v) of an sw x sh rectangle lands, per orientation.
inline void OrientMap(int orient, int u, int v, int sw, int sh, int& x, int& y) {
    // The last two quarter-turned cases fill a footprint sh wide and sw high. In a 3 x 2 source
    // turned by ROT90, offset (2, 0) lands on x = 2 - 1 - 0 = 1, y = 2.
    switch (orient) {
    case ORIENT_NORMAL: x = u; y = v; break;
    case ORIENT_FLIP_V: x = u; y = sh - 1 - v; break;
    case ORIENT_FLIP_H: x = sw - 1 - u; y = v; break;
    case ORIENT_ROT90: x = sh - 1 - v; y = u; break;
    case ORIENT_ROT180: x = sw - 1 - u; y = sh - 1 - v; break;
    default: x = v; y = u; break;
    }
}

inline bool Swaps(int orient) { return orient == ORIENT_ROT90 || orient == ORIENT_TRANSPOSE; }

// For a destination pixel (X, Y) of a dw x dh scaled draw, the source
// offset read, walking the source forward with the given steps.
inline void ScaledSource(int orient, int X, int Y, int dw, int dh, int64_t stepX, int64_t stepY, int& u, int& v) {
    // a and b are the distances walked along the source's u and v, sa and sb the 16.16 steps for
    // them. A mirrored axis counts from the far edge, and a swapped one takes its distance and
    // step from the other destination axis.
    int64_t a, b, sa, sb;
    switch (orient) {
    case ORIENT_NORMAL: a = X; b = Y; sa = stepX; sb = stepY; break;
    case ORIENT_FLIP_V: a = X; b = dh - 1 - Y; sa = stepX; sb = stepY; break;
    case ORIENT_FLIP_H: a = dw - 1 - X; b = Y; sa = stepX; sb = stepY; break;
    case ORIENT_ROT90: a = Y; b = dw - 1 - X; sa = stepY; sb = stepX; break;
    case ORIENT_ROT180: a = dw - 1 - X; b = dh - 1 - Y; sa = stepX; sb = stepY; break;
    default: a = Y; b = X; sa = stepY; sb = stepX; break;
    }
    // Dropping 16 fraction bits rounds down: a = 7 with step 0x8000 is 0x38000, so u = 3.
    u = static_cast<int>((a * sa) >> 16);
    v = static_cast<int>((b * sb) >> 16);
}

// Uses the library's own pixel functions, so a comparison shows which operation was applied and in
// which operand order, not whether its arithmetic is right.
inline RGB565 TextureOp(int mode, RGB565 d, RGB565 s) {
    switch (mode) {
    case BLEND_COPY: return s;
    case BLEND_ADD: return PixelAddSat(d, s);
    case BLEND_SUB: return PixelSubSat(d, s);
    case BLEND_MIX25: return PixelMix25(d, s);
    case BLEND_MIX50: return PixelMix50(d, s);
    default: return PixelMix75(d, s);
    }
}

// A render target with a recognisable background.
struct Target {
    int w, h;
    std::vector<uint16_t> px;
    Target(int width, int height, uint16_t fill) : w(width), h(height), px(static_cast<size_t>(width * height), fill) {}
    uint16_t& At(int x, int y) { return px[static_cast<size_t>(y * w + x)]; }
    uint16_t At(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
};

// The Draw2D gets a bare pointer into px. Refilling px at the same size keeps it valid; growing px
// calls for another Attach.
inline void Attach(Draw2D& d, Target& t) {
    d.SetSize(t.w, t.h);
    d.SetTarget(t.px.data());
}

}  // namespace d2test
