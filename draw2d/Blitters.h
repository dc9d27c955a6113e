#pragma once
#include "Draw2D.h"

// The blitter family. Every member is one instantiation of a loop template
// specialised on (kind, format, colour treatment, orientation, operation);
// the lists below give each its name, in table order.
//   kind: 0 unscaled, 1 scaled; format: 0 RGB565, 1 palette;
//   keyed: 1 when the colour key is in force; orientation 0..5.

// Unmasked stems; each stem names six members, one per blend mode, by
// appending Copy, Add, Sub, Mix25, Mix50, Mix75.
#define ZEB_BLIT_UNMASKED_STEMS(X) \
    X(Blit16, 0, 0, 0, 0)                     \
    X(Blit16FlipV, 0, 0, 0, 1)                \
    X(Blit16FlipH, 0, 0, 0, 2)                \
    X(Blit16Rot90, 0, 0, 0, 3)                \
    X(Blit16Rot180, 0, 0, 0, 4)               \
    X(Blit16Transpose, 0, 0, 0, 5)            \
    X(Blit16Key, 0, 0, 1, 0)                  \
    X(Blit16KeyFlipV, 0, 0, 1, 1)             \
    X(Blit16KeyFlipH, 0, 0, 1, 2)             \
    X(Blit16KeyRot90, 0, 0, 1, 3)             \
    X(Blit16KeyRot180, 0, 0, 1, 4)            \
    X(Blit16KeyTranspose, 0, 0, 1, 5)         \
    X(BlitPal8, 0, 1, 0, 0)                   \
    X(BlitPal8FlipV, 0, 1, 0, 1)              \
    X(BlitPal8FlipH, 0, 1, 0, 2)              \
    X(BlitPal8Rot90, 0, 1, 0, 3)              \
    X(BlitPal8Rot180, 0, 1, 0, 4)             \
    X(BlitPal8Transpose, 0, 1, 0, 5)          \
    X(BlitPal8Key, 0, 1, 1, 0)                \
    X(BlitPal8KeyFlipV, 0, 1, 1, 1)           \
    X(BlitPal8KeyFlipH, 0, 1, 1, 2)           \
    X(BlitPal8KeyRot90, 0, 1, 1, 3)           \
    X(BlitPal8KeyRot180, 0, 1, 1, 4)          \
    X(BlitPal8KeyTranspose, 0, 1, 1, 5)       \
    X(BlitScaled16, 1, 0, 0, 0)               \
    X(BlitScaled16FlipV, 1, 0, 0, 1)          \
    X(BlitScaled16FlipH, 1, 0, 0, 2)          \
    X(BlitScaled16Rot90, 1, 0, 0, 3)          \
    X(BlitScaled16Rot180, 1, 0, 0, 4)         \
    X(BlitScaled16Transpose, 1, 0, 0, 5)      \
    X(BlitScaled16Key, 1, 0, 1, 0)            \
    X(BlitScaled16KeyFlipV, 1, 0, 1, 1)       \
    X(BlitScaled16KeyFlipH, 1, 0, 1, 2)       \
    X(BlitScaled16KeyRot90, 1, 0, 1, 3)       \
    X(BlitScaled16KeyRot180, 1, 0, 1, 4)      \
    X(BlitScaled16KeyTranspose, 1, 0, 1, 5)   \
    X(BlitScaledPal8, 1, 1, 0, 0)             \
    X(BlitScaledPal8FlipV, 1, 1, 0, 1)        \
    X(BlitScaledPal8FlipH, 1, 1, 0, 2)        \
    X(BlitScaledPal8Rot90, 1, 1, 0, 3)        \
    X(BlitScaledPal8Rot180, 1, 1, 0, 4)       \
    X(BlitScaledPal8Transpose, 1, 1, 0, 5)    \
    X(BlitScaledPal8Key, 1, 1, 1, 0)          \
    X(BlitScaledPal8KeyFlipV, 1, 1, 1, 1)     \
    X(BlitScaledPal8KeyFlipH, 1, 1, 1, 2)     \
    X(BlitScaledPal8KeyRot90, 1, 1, 1, 3)     \
    X(BlitScaledPal8KeyRot180, 1, 1, 1, 4)    \
    X(BlitScaledPal8KeyTranspose, 1, 1, 1, 5)

// Masked members: one per (kind, format, orientation); the blend mode and
// the colour key do not apply.
#define ZEB_BLIT_MASKED(X) \
    X(Blit16Mask, 0, 0, 0)                  \
    X(Blit16MaskFlipV, 0, 0, 1)             \
    X(Blit16MaskFlipH, 0, 0, 2)             \
    X(Blit16MaskRot90, 0, 0, 3)             \
    X(Blit16MaskRot180, 0, 0, 4)            \
    X(Blit16MaskTranspose, 0, 0, 5)         \
    X(BlitPal8Mask, 0, 1, 0)                \
    X(BlitPal8MaskFlipV, 0, 1, 1)           \
    X(BlitPal8MaskFlipH, 0, 1, 2)           \
    X(BlitPal8MaskRot90, 0, 1, 3)           \
    X(BlitPal8MaskRot180, 0, 1, 4)          \
    X(BlitPal8MaskTranspose, 0, 1, 5)       \
    X(BlitScaled16Mask, 1, 0, 0)            \
    X(BlitScaled16MaskFlipV, 1, 0, 1)       \
    X(BlitScaled16MaskFlipH, 1, 0, 2)       \
    X(BlitScaled16MaskRot90, 1, 0, 3)       \
    X(BlitScaled16MaskRot180, 1, 0, 4)      \
    X(BlitScaled16MaskTranspose, 1, 0, 5)   \
    X(BlitScaledPal8Mask, 1, 1, 0)          \
    X(BlitScaledPal8MaskFlipV, 1, 1, 1)     \
    X(BlitScaledPal8MaskFlipH, 1, 1, 2)     \
    X(BlitScaledPal8MaskRot90, 1, 1, 3)     \
    X(BlitScaledPal8MaskRot180, 1, 1, 4)    \
    X(BlitScaledPal8MaskTranspose, 1, 1, 5)

#define ZEB_BLIT_DECLARE_STEM(stem, kind, format, keyed, orient) \
    extern const Blitter stem##Copy, stem##Add, stem##Sub, stem##Mix25, stem##Mix50, stem##Mix75;
#define ZEB_BLIT_DECLARE_MASKED(name, kind, format, orient) extern const Blitter name;
ZEB_BLIT_UNMASKED_STEMS(ZEB_BLIT_DECLARE_STEM)
ZEB_BLIT_MASKED(ZEB_BLIT_DECLARE_MASKED)
#undef ZEB_BLIT_DECLARE_STEM
#undef ZEB_BLIT_DECLARE_MASKED

// Stores the 312 members in table order: entries 0..287 unmasked by
// (kind, format, keyed, orientation, blend mode), 288..311 masked by
// (kind, format, orientation).
void FillBlitterTable(Blitter (&table)[Draw2D::kBlitterCount]);
