/*
 * Shows the console's RGB565 picture in a window, saves it as a PNG and draws messages in bars.
 * DrawConsolePicture lets the drawing engine turn and scale the picture, while TurnedPicture makes
 * the same turns pixel by pixel for WriteScreenshot, so the two must agree on what each ViewTurn
 * means. Messages are wrapped into lines, and each line is drawn on a black bar of its own.
 */
#include "ConsoleView.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Draw2D.h"
#include "HostDisplay.h"
#include "Texture.h"
#include "host_png.h"
#include "ws.h"

namespace {

constexpr int kW = WS_SCREEN_WIDTH;
constexpr int kH = WS_SCREEN_HEIGHT;

// Repeats the top bits in the low ones, so that full intensity stays full: 31 becomes 248 + 7 =
// 255 and 16 becomes 128 + 4 = 132. The result is 0x00RRGGBB.
uint32_t Rgb888(uint16_t p) {
    const uint32_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p; true when the directory exists afterwards.
bool MakeDirectories(const std::string& path) {
    // Starts at 1 to skip the root slash; "/a/b/c" makes /a and /a/b here and the last part below.
    // The mkdir results are ignored because existing folders fail too; the final test decides.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    mkdir(path.c_str(), 0755);
    return IsDirectory(path);
}

// XDG_PICTURES_DIR="$HOME/Pictures" in user-dirs.dirs, as xdg-user-dirs
// writes it: a quoted absolute path or one starting with $HOME/.
std::string PicturesFromUserDirs() {
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of $HOME/.config. With neither available
    // there is nothing to read.
    std::string base = config && *config == '/' ? config : (home ? std::string(home) + "/.config" : "");
    if (base.empty()) return "";
    // stdio rather than iostreams: the web build is smaller without them.
    std::string text;
    if (std::FILE* in = std::fopen((base + "/user-dirs.dirs").c_str(), "rb")) {
        char chunk[4096];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, got);
        std::fclose(in);
    }
    const std::string key = "XDG_PICTURES_DIR=\"";
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        // The last line may lack its newline.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // The key must start the line, so a commented-out entry does not match. The first line
        // that matches decides the result.
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        const size_t quote = value.find('"');
        if (quote == std::string::npos) return "";
        value.resize(quote);
        // substr(5) keeps the slash: "$HOME/Pictures" with a home of /home/me gives
        // /home/me/Pictures.
        if (value.compare(0, 6, "$HOME/") == 0 && home) return std::string(home) + value.substr(5);
        return value.empty() || value[0] != '/' ? "" : value;
    }
    return "";
}

}  // namespace

// Centres the unscaled picture, with its sides swapped for a quarter turn. In a smaller window
// left or top turns negative and the rectangle overhangs both sides.
Rect ActualSizeArea(int width, int height, ViewTurn turn) {
    const int w = turn == ViewTurn::None ? kW : kH, h = turn == ViewTurn::None ? kH : kW;
    const int left = (width - w) / 2, top = (height - h) / 2;
    return Rect{left, top, left + w, top + h};
}

// staging needs room for kW * kH pixels and is written for Ccw90 alone. The texture refers to the
// pixels without copying, so they must stay valid while it is used.
void DrawConsolePicture(Draw2D* draw, Texture* texture, uint16_t* staging, const uint16_t* rgb565, ViewTurn turn,
                        bool squarePixels, bool actualSize) {
    // Transpose puts source (x, y) at (y, x); reading each row backwards
    // first makes that the counter-clockwise turn. Rot90 turns clockwise.
    const uint16_t* source = rgb565;
    if (turn == ViewTurn::Ccw90) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) staging[y * kW + x] = rgb565[y * kW + (kW - 1 - x)];
        source = staging;
    }
    // A view: the picture is drawn from where it is, no copy, no memory.
    texture->View(Texture::ATTR_RGB565, kW, kH, source, 2);
    draw->SetTexture(texture);
    const int sw = draw->GetWidth(), sh = draw->GetHeight();
    // The default stretches over the whole target and needs no clearing. Of the choices below,
    // actualSize goes first, then a turn, then squarePixels.
    Rect dst{0, 0, sw, sh};
    if (actualSize) {
        draw->Clear(0, 0, 0);
        dst = ActualSizeArea(sw, sh, turn);
    } else if (turn != ViewTurn::None) {
        // A turned picture is kH wide and kW high, so filling the height sh gives a width of kH *
        // sh / kW.
        const int w = kH * sh / kW;
        draw->Clear(0, 0, 0);
        dst = Rect{(sw - w) / 2, 0, (sw - w) / 2 + w, sh};
    } else if (squarePixels) {
        const int h = kH * sw / kW;
        draw->Clear(0, 0, 0);
        dst = Rect{0, (sh - h) / 2, sw, (sh - h) / 2 + h};
    }
    if (turn != ViewTurn::None) draw->SetOrientation(turn == ViewTurn::Ccw90 ? ORIENT_TRANSPOSE : ORIENT_ROT90);
    draw->DrawTextureScaled(&dst, nullptr);
    // The orientation is state of draw, so leaving it set would turn whatever is drawn next.
    draw->SetOrientation(ORIENT_NORMAL);
}

// out needs kW * kH entries, and its rows are kH long after a quarter turn.
void TurnedPicture(const uint16_t* rgb565, ViewTurn turn, uint32_t* out, int* width, int* height) {
    const bool quarter = turn != ViewTurn::None;
    *width = quarter ? kH : kW;
    *height = quarter ? kW : kH;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t c = Rgb888(rgb565[y * kW + x]);
            // Counter-clockwise brings the top right pixel, x = kW - 1 and y = 0, to index 0.
            // Clockwise brings the bottom left one there.
            if (turn == ViewTurn::Ccw90) out[(kW - 1 - x) * kH + y] = c;
            else if (turn == ViewTurn::Cw90) out[x * kH + (kH - 1 - y)] = c;
            else out[y * kW + x] = c;
        }
}

// An absolute XDG_PICTURES_DIR wins over the user-dirs entry. The fallback is returned as it is,
// without the zebwin subfolder.
std::string ScreenshotFolder(const std::string& fallback) {
    const char* env = std::getenv("XDG_PICTURES_DIR");
    std::string pictures = env && *env == '/' ? env : PicturesFromUserDirs();
    return pictures.empty() ? fallback : pictures + "/zebwin";
}

std::string WriteScreenshot(const std::string& folder, const std::string& name, const uint16_t* rgb565,
                            ViewTurn turn, std::string* error) {
    if (!MakeDirectories(folder)) {
        *error = "cannot make the folder " + folder;
        return "";
    }
    std::string path;
    struct stat st;
    // Takes the first free number from 1, so earlier pictures are not overwritten and a gap left
    // by a deleted one is filled again.
    for (int n = 1;; ++n) {
        path = folder + "/" + name + "-" + std::to_string(n) + ".png";
        if (stat(path.c_str(), &st) != 0) break;
    }
    std::vector<uint32_t> pixels(kW * kH);
    int w = 0, h = 0;
    TurnedPicture(rgb565, turn, pixels.data(), &w, &h);
    if (!HostPng::Write(path.c_str(), pixels.data(), w, h, error)) return "";
    return path;
}

// columns must be at least 1, or pos would not advance. Empty text gives no lines.
std::vector<std::string> WrapMessage(const std::string& text, size_t columns) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t take = text.size() - pos;
        if (take > columns) {
            take = columns;
            const size_t space = text.rfind(' ', pos + columns);
            // Breaks at a space only in the second half of the line, otherwise cuts the word. With
            // 10 columns "saved as picture" splits after "saved as", but "hello wonderful" becomes
            // "hello wond" and "erful".
            if (space != std::string::npos && space > pos + columns / 2) take = space - pos;
        }
        lines.push_back(text.substr(pos, take));
        pos += take;
        while (pos < text.size() && text[pos] == ' ') ++pos;
    }
    return lines;
}

void DrawMessageLines(Draw2D* draw, HostDisplayHandle* display, const std::string& text, int32_t y, bool upward,
                      int32_t x) {
    const std::vector<std::string> lines = WrapMessage(text);
    // With upward, y is the row of the last line: three lines at y = 200 start at 176, 188 and
    // 200.
    const int32_t first = upward ? y - 12 * (static_cast<int32_t>(lines.size()) - 1) : y;
    for (size_t i = 0; i < lines.size(); ++i)
        DrawMessageLine(draw, display, lines[i], first + 12 * static_cast<int32_t>(i), x);
}

void DrawMessageLine(Draw2D* draw, HostDisplayHandle* display, const std::string& text, int32_t y, int32_t x) {
    if (text.empty() || !draw || !display) return;
    static const RGB565 kBar = MakeRgb565(0, 0, 0);
    // Allows 6 pixels for each byte and a margin of 4 on both sides, so 10 characters make a bar
    // 68 wide.
    const Rect bar{x, y, x + 8 + 6 * static_cast<int32_t>(text.size()), y + 12};
    draw->FillRect(&bar, &kBar, 0);
    HostDisplay::PrintText(display, text.c_str(), x + 4, y + 2);
}
