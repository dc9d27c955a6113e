// The engine image file: load it through a file, then draw the texture in
// every orientation, blend mode, colour key and mask setting, unscaled and
// scaled, into a small target whose every write the sanitizers watch.
//
// Input: control, x, y, source rectangle (4 bytes), destination rectangle
// (4 bytes), colour key word, origin (2 bytes), then the file. Control bits:
// 0 draw a source rectangle instead of the whole texture; 1 add a mask of the
// texture's size; 2 use the texture itself as its mask; 3 override the
// file's colour key; 4 move the origin.
#include <memory>

#include "Draw2D.h"
#include "fuzz_support.h"
#include "fuzz_tempfile.h"

namespace {
constexpr int kTargetWidth = 32;
constexpr int kTargetHeight = 24;
constexpr size_t kMaxMaskPixels = size_t(1) << 20;
FuzzTempDir g_dir;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t control = in.Byte();
    const int x = int8_t(in.Byte()) / 4;
    const int y = int8_t(in.Byte()) / 4;
    Rect src;
    src.left = in.Byte();
    src.top = in.Byte();
    src.right = src.left + in.Byte();
    src.bottom = src.top + in.Byte();
    Rect dst;
    dst.left = int8_t(in.Byte()) / 2;
    dst.top = int8_t(in.Byte()) / 2;
    dst.right = dst.left + in.Byte() / 2;
    dst.bottom = dst.top + in.Byte() / 2;
    const uint16_t key = in.Word();
    const int originX = int8_t(in.Byte());
    const int originY = int8_t(in.Byte());
    size_t fileSize = 0;
    const uint8_t* file = in.Rest(&fileSize);

    FUZZ_CHECK(g_dir.Write("image.tex", file, fileSize));
    Texture texture;
    const int rc = texture.CreateFromFile(g_dir.Path("image.tex").c_str());
    if (rc != TEXTURE_OK) {
        // A refused file leaves nothing behind.
        FUZZ_CHECK(texture.GetPixels() == nullptr && texture.GetPalette() == nullptr);
        return 0;
    }

    // A texture of 0 bytes per pixel may announce 65535 x 65535 pixels; its
    // mask would not be small.
    const size_t maskPixels = size_t(texture.GetWidth()) * texture.GetHeight();
    Texture mask;
    Texture* maskTexture = nullptr;
    if ((control & 4) && texture.GetBytesPerPixel() == 1) {
        maskTexture = &texture;
    } else if ((control & 2) && maskPixels <= kMaxMaskPixels &&
               mask.Create(0, texture.GetWidth(), texture.GetHeight(), 1) == TEXTURE_OK) {
        uint8_t* m = static_cast<uint8_t*>(mask.GetPixels());
        for (size_t i = 0; i < maskPixels; ++i) m[i] = uint8_t(i * 37);
        maskTexture = &mask;
    }

    std::unique_ptr<uint16_t[]> target(new uint16_t[kTargetWidth * kTargetHeight]);
    Draw2D draw;
    draw.SetSize(kTargetWidth, kTargetHeight);
    draw.SetTarget(target.get());
    draw.Clear(0x12, 0x34, 0x56);
    draw.SetTexture(&texture);
    if (control & 8) draw.SetColorKey(key);
    if (control & 16) draw.SetOrigin(originX, originY);
    const Rect* source = (control & 1) ? &src : nullptr;

    for (int orient = ORIENT_NORMAL; orient <= ORIENT_TRANSPOSE; ++orient) {
        FUZZ_CHECK(draw.SetOrientation(orient));
        for (int blend = BLEND_COPY; blend <= BLEND_MIX75; ++blend) {
            FUZZ_CHECK(draw.SetBlendMode(blend));
            for (uint32_t keyed = 0; keyed < 2; ++keyed) {
                draw.SetColorKeyEnable(keyed);
                for (int masked = 0; masked < 2; ++masked) {
                    if (masked && !maskTexture) continue;
                    FUZZ_CHECK(draw.SetMask(masked ? maskTexture : nullptr));
                    draw.DrawTexture(x, y, source);
                    Rect d = dst;
                    draw.DrawTextureScaled(&d, source);
                }
            }
        }
    }
    return 0;
}
