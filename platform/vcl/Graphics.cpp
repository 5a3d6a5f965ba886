#include "platform/vcl/Graphics.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <iterator>

namespace vcl {

namespace {

// The classic desktop scheme, by system colour index.
constexpr TColor kSystemColors[] = {
    0xC0C0C0,  // scroll bar
    0x808000,  // background
    0x800000,  // active caption
    0xFFFFFF,  // inactive caption
    0xFFFFFF,  // menu
    0xFFFFFF,  // window
    0x000000,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0xFFFFFF,  // caption text
    0xC0C0C0,  // active border
    0xC0C0C0,  // inactive border
    0xFFFFFF,  // application work space
    0x800000,  // highlight
    0xFFFFFF,  // highlight text
    0xC0C0C0,  // button face
    0x808080,  // button shadow
    0x808080,  // grey text
    0x000000,  // button text
    0x000000,  // inactive caption text
    0xFFFFFF,  // button highlight
};

constexpr int kRasterPointSizes[] = {8, 10, 12, 14, 18, 24};
constexpr int kSmallestScalableSize = 1;
constexpr int kScreenDpi = 96;

}  // namespace

int PointsToPixels(int points) { return (points * kScreenDpi + 36) / 72; }

int DrawnPointSize(const TFont& font) {
    // A negative height is the character height in pixels, a positive one
    // the cell height (about a fifth more).
    int pixels = font.Height < 0 ? -font.Height : font.Height * 4 / 5;
    int points = (pixels * 72 + kScreenDpi / 2) / kScreenDpi;
    if (!rtl::SameText(font.Name, "MS Sans Serif")) return std::max(points, kSmallestScalableSize);
    int snapped = kRasterPointSizes[0];
    for (int size : kRasterPointSizes)
        if (size <= points) snapped = size;
    return snapped;
}

TColor ColorToRGB(TColor color) {
    if (color >= 0) return color & 0xFFFFFF;
    int index = -color - 1;
    if (index < static_cast<int>(std::size(kSystemColors))) return kSystemColors[index];
    return clBlack;
}

void InflateRect(TRect& rect, int dx, int dy) {
    rect.Left -= dx;
    rect.Top -= dy;
    rect.Right += dx;
    rect.Bottom += dy;
}

void OffsetRect(TRect& rect, int dx, int dy) {
    rect.Left += dx;
    rect.Right += dx;
    rect.Top += dy;
    rect.Bottom += dy;
}

}  // namespace vcl
