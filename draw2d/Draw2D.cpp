#include "Draw2D.h"

#include <cstddef>
#include <new>

Draw2D::Draw2D() = default;

Draw2D::~Draw2D() { delete[] coverage; }

void Draw2D::SetSize(int w, int h) {
    width = w;
    height = h;
    delete[] coverage;
    coverage = nullptr;
    if (w > 0 && h > 0) coverage = new (std::nothrow) uint8_t[static_cast<size_t>(w) * static_cast<size_t>(h)];
}

void Draw2D::Clear(uint8_t r, uint8_t g, uint8_t b) {
    if (!target || width <= 0 || height <= 0) return;
    const RGB565 c = MakeRgb565(r, g, b);
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < n; ++i) target[i] = c;
}

void Draw2D::SetTexture(Texture* t) {
    if (!t) {
        texture = nullptr;
        return;
    }
    if (t->GetAttr() & Texture::ATTR_RAW) {
        texture = nullptr;
        return;
    }
    texture = t;
    SetColorKeyEnable(t->HasColorKey());
    SetColorKey(static_cast<RGB565>(t->GetColorKey() & 0xFFFFu));
}

bool Draw2D::SetBlendMode(int mode) {
    if (mode < 0 || mode > 5) return false;
    blendMode = mode;
    return true;
}

bool Draw2D::SetOrientation(int orient) {
    if (orient < 0 || orient > 5) return false;
    orientation = orient;
    return true;
}

bool Draw2D::SetMask(Texture* m) {
    if (m && m->GetBytesPerPixel() != 1) return false;
    mask = m;
    return true;
}
