#pragma once
#include <cstdint>

// A small bitmap font of our own for the display's text layer: printable
// ASCII in 5 x 7 glyphs on a 6 x 8 cell; other characters advance blank.
struct HostFont {
    int glyphWidth;
    int glyphHeight;
    int advance;
    int lineHeight;
    const uint8_t (*glyphs)[5];  // column bytes, bit 0 at the top, from ' '

    static const HostFont* Default();
    // Lights the glyph pixels of text with colour (0x00RRGGBB), clipped to
    // the layer; the background is left as it is. (x, y) is the cell's
    // top-left corner.
    void Draw(uint32_t* layer, int width, int height, const char* text, int x, int y, uint32_t colour) const;
    int TextWidth(const char* text) const;
};
