/*
 * Holds Draw2D's blitter table and its selection logic against one list of names and functions.
 * The list has 288 unmasked entries (2 kinds x 2 formats x 2 key states x 6 orientations x 6 blend
 * modes), followed by 24 masked ones (2 x 2 x 6) that have no blend-mode axis. One test checks the
 * list itself, the next uses it to judge the table and SelectBlitter for each combination of
 * settings. The remaining tests cover refused setter values and the state of a new Draw2D.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Blitters.h"
#include "Draw2DTestUtil.h"

namespace {

// Keeps the spelling beside the pointer, so that a failure names the expected member instead of an
// address.
struct Named {
    const char* name;
    Blitter fn;
};

// Expands one stem into six entries in the order of blend modes 0 to 5. Text and function come
// from the same token, so they cannot disagree: OPS(Blit16FlipV) begins with "Blit16FlipVCopy" and
// Blit16FlipVCopy.
#define OPS(stem) \
    {#stem "Copy", stem##Copy}, {#stem "Add", stem##Add}, {#stem "Sub", stem##Sub}, \
    {#stem "Mix25", stem##Mix25}, {#stem "Mix50", stem##Mix50}, {#stem "Mix75", stem##Mix75}
#define ONE(name) {#name, name}

// The family in table order, written out by hand.
const std::vector<Named>& Family() {
    // The order carries the meaning: blend mode changes fastest, then orientation, key, format and
    // kind. Moving an entry shifts the index of those after it.
    static const std::vector<Named> family = {
        OPS(Blit16), OPS(Blit16FlipV), OPS(Blit16FlipH), OPS(Blit16Rot90), OPS(Blit16Rot180), OPS(Blit16Transpose),
        OPS(Blit16Key), OPS(Blit16KeyFlipV), OPS(Blit16KeyFlipH), OPS(Blit16KeyRot90), OPS(Blit16KeyRot180),
        OPS(Blit16KeyTranspose),
        OPS(BlitPal8), OPS(BlitPal8FlipV), OPS(BlitPal8FlipH), OPS(BlitPal8Rot90), OPS(BlitPal8Rot180),
        OPS(BlitPal8Transpose),
        OPS(BlitPal8Key), OPS(BlitPal8KeyFlipV), OPS(BlitPal8KeyFlipH), OPS(BlitPal8KeyRot90), OPS(BlitPal8KeyRot180),
        OPS(BlitPal8KeyTranspose),
        OPS(BlitScaled16), OPS(BlitScaled16FlipV), OPS(BlitScaled16FlipH), OPS(BlitScaled16Rot90),
        OPS(BlitScaled16Rot180), OPS(BlitScaled16Transpose),
        OPS(BlitScaled16Key), OPS(BlitScaled16KeyFlipV), OPS(BlitScaled16KeyFlipH), OPS(BlitScaled16KeyRot90),
        OPS(BlitScaled16KeyRot180), OPS(BlitScaled16KeyTranspose),
        OPS(BlitScaledPal8), OPS(BlitScaledPal8FlipV), OPS(BlitScaledPal8FlipH), OPS(BlitScaledPal8Rot90),
        OPS(BlitScaledPal8Rot180), OPS(BlitScaledPal8Transpose),
        OPS(BlitScaledPal8Key), OPS(BlitScaledPal8KeyFlipV), OPS(BlitScaledPal8KeyFlipH), OPS(BlitScaledPal8KeyRot90),
        OPS(BlitScaledPal8KeyRot180), OPS(BlitScaledPal8KeyTranspose),
        ONE(Blit16Mask), ONE(Blit16MaskFlipV), ONE(Blit16MaskFlipH), ONE(Blit16MaskRot90), ONE(Blit16MaskRot180),
        ONE(Blit16MaskTranspose),
        ONE(BlitPal8Mask), ONE(BlitPal8MaskFlipV), ONE(BlitPal8MaskFlipH), ONE(BlitPal8MaskRot90),
        ONE(BlitPal8MaskRot180), ONE(BlitPal8MaskTranspose),
        ONE(BlitScaled16Mask), ONE(BlitScaled16MaskFlipV), ONE(BlitScaled16MaskFlipH), ONE(BlitScaled16MaskRot90),
        ONE(BlitScaled16MaskRot180), ONE(BlitScaled16MaskTranspose),
        ONE(BlitScaledPal8Mask), ONE(BlitScaledPal8MaskFlipV), ONE(BlitScaledPal8MaskFlipH),
        ONE(BlitScaledPal8MaskRot90), ONE(BlitScaledPal8MaskRot180), ONE(BlitScaledPal8MaskTranspose),
    };
    return family;
}

TEST(BlitterTable, EveryNameIsItsOwnMember) {
    ASSERT_EQ(Family().size(), static_cast<size_t>(Draw2D::kBlitterCount));
    // A set drops duplicates, so equal sizes prove that no two names share a function.
    std::set<Blitter> distinct;
    for (const auto& n : Family()) {
        EXPECT_NE(n.fn, nullptr) << n.name;
        distinct.insert(n.fn);
    }
    EXPECT_EQ(distinct.size(), Family().size());
    // Fixed points for the list's order: 7 is orientation 1 x 6 + mode 1.
    EXPECT_STREQ(Family()[7].name, "Blit16FlipVAdd");
    // 189 = 144 for scaled + 36 for keyed + 6 for FlipV + 3 for Mix25.
    EXPECT_STREQ(Family()[189].name, "BlitScaled16KeyFlipVMix25");
    EXPECT_STREQ(Family()[287].name, "BlitScaledPal8KeyTransposeMix75");
    // 311 = 288 + 12 for scaled + 6 for palette + 5 for Transpose, the last entry.
    EXPECT_STREQ(Family()[311].name, "BlitScaledPal8MaskTranspose");
}

// Every combination of draw settings selects the member of that name.
TEST(BlitterTable, SelectBlitterPicksTheNamedMember) {
    Texture rgb, pal, mask;
    ASSERT_EQ(rgb.Create(Texture::ATTR_RGB565, 2, 2, 2), TEXTURE_OK);
    // The palette texture has no colours, which is enough here because nothing is drawn.
    ASSERT_EQ(pal.Create(1, 2, 2, 1), TEXTURE_OK);
    ASSERT_EQ(mask.Create(0, 2, 2, 1), TEXTURE_OK);
    Draw2D d;
    for (int i = 0; i < Draw2D::kBlitterCount; ++i) EXPECT_EQ(d.blitters[i], Family()[i].fn) << Family()[i].name;

    for (int kind = 0; kind < 2; ++kind)
        for (int format = 0; format < 2; ++format)
            for (int keyed = 0; keyed < 3; ++keyed)  // 2: masked
                for (int orient = 0; orient < 6; ++orient)
                    for (int mode = 0; mode < 6; ++mode) {
                        d.SetTexture(format ? &pal : &rgb);
                        // Must follow SetTexture, which replaces the key setting with the
                        // texture's own.
                        d.SetColorKeyEnable(keyed == 1);
                        ASSERT_TRUE(d.SetMask(keyed == 2 ? &mask : nullptr));
                        ASSERT_TRUE(d.SetOrientation(orient));
                        ASSERT_TRUE(d.SetBlendMode(mode));
                        d.SelectBlitter(kind == 1);
                        // Each weight is the product of the axes that change faster. Scaled,
                        // palette, keyed, orientation 3, mode 4 gives 144 + 72 + 36 + 18 + 4 =
                        // 274, BlitScaledPal8KeyRot90Mix50. Masked indices leave the mode out, so
                        // all six modes must select the same member.
                        const size_t index = keyed == 2 ? 288 + kind * 12 + format * 6 + orient
                                                         : kind * 144 + format * 72 + keyed * 36 + orient * 6 + mode;
                        EXPECT_EQ(d.blit, Family()[index].fn)
                            << "kind " << kind << " format " << format << " keyed " << keyed << " orientation "
                            << orient << " mode " << mode << " expected " << Family()[index].name;
                    }
}

TEST(BlitterTable, SettersRefuseValuesOutsideTheTable) {
    Draw2D d;
    // Both values differ from the constructor's 0, so a refused call that reset the setting would
    // be noticed too.
    ASSERT_TRUE(d.SetBlendMode(5));
    ASSERT_TRUE(d.SetOrientation(4));
    // One below the range 0 to 5, one above it and one far off.
    for (int bad : {-1, 6, 100}) {
        EXPECT_FALSE(d.SetBlendMode(bad));
        EXPECT_FALSE(d.SetOrientation(bad));
    }
    EXPECT_EQ(d.blendMode, 5);
    EXPECT_EQ(d.orientation, 4);

    Texture wide, mask;
    ASSERT_EQ(wide.Create(Texture::ATTR_RGB565, 2, 2, 2), TEXTURE_OK);
    ASSERT_EQ(mask.Create(0, 2, 2, 1), TEXTURE_OK);
    ASSERT_TRUE(d.SetMask(&mask));
    // A two-byte texture is refused as a mask and the earlier mask stays; null is accepted and
    // removes it.
    EXPECT_FALSE(d.SetMask(&wide));
    EXPECT_EQ(d.mask, &mask);
    EXPECT_TRUE(d.SetMask(nullptr));
    EXPECT_EQ(d.mask, nullptr);

    d.SetOrigin(-3, 7);
    EXPECT_EQ(d.originX, -3);
    EXPECT_EQ(d.originY, 7);
}

TEST(BlitterTable, ConstructorStartsFromNeutralState) {
    Draw2D d;
    EXPECT_EQ(d.target, nullptr);
    EXPECT_EQ(d.coverage, nullptr);
    EXPECT_EQ(d.texture, nullptr);
    EXPECT_EQ(d.mask, nullptr);
    EXPECT_EQ(d.colorKeyOn, 0u);
    EXPECT_EQ(d.colorKey, 0);
    // Zero is the first place on both axes of the table: plain copy, not turned.
    EXPECT_EQ(d.blendMode, 0);
    EXPECT_EQ(d.orientation, 0);
    EXPECT_EQ(d.stepX.raw, 0);
    EXPECT_EQ(d.stepY.raw, 0);
    EXPECT_EQ(d.originX, 0);
    EXPECT_EQ(d.originY, 0);
    EXPECT_EQ(d.fillColor, 0);
}

}  // namespace
