// Component library: colours, pens, brushes, fonts, the canvas and bitmaps.
//
// A canvas draws on an image (a control's backing image, a bitmap, or the
// screen surface) with the drawing rules of the original platform: lines stop
// just before their end point, rectangles cover their left and top edges but
// not their right and bottom ones (with a clear pen, one pixel less each way),
// and an ellipse fills its bounding box the same way. Colours are 0x00BBGGRR values, or negative system-colour codes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Display.h"

class QImage;

namespace vcl {

using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

// System colours: the code of system colour index i is -(i + 1).
constexpr TColor clScrollBar = -1;
constexpr TColor clBackground = -2;
constexpr TColor clActiveCaption = -3;
constexpr TColor clInactiveCaption = -4;
constexpr TColor clMenu = -5;
constexpr TColor clWindow = -6;
constexpr TColor clWindowFrame = -7;
constexpr TColor clMenuText = -8;
constexpr TColor clWindowText = -9;
constexpr TColor clCaptionText = -10;
constexpr TColor clActiveBorder = -11;
constexpr TColor clInactiveBorder = -12;
constexpr TColor clAppWorkSpace = -13;
constexpr TColor clHighlight = -14;
constexpr TColor clHighlightText = -15;
constexpr TColor clBtnFace = -16;
constexpr TColor clBtnShadow = -17;
constexpr TColor clGrayText = -18;
constexpr TColor clBtnText = -19;
constexpr TColor clInactiveCaptionText = -20;
constexpr TColor clBtnHighlight = -21;

// The RGB value of a colour; system colours take the classic desktop scheme,
// so that what the components draw does not depend on the desktop theme.
TColor ColorToRGB(TColor color);
inline int GetRValue(TColor rgb) { return rgb & 0xFF; }
inline int GetGValue(TColor rgb) { return (rgb >> 8) & 0xFF; }
inline int GetBValue(TColor rgb) { return (rgb >> 16) & 0xFF; }
inline TColor RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

// Raised when the graphic resources needed for drawing cannot be had.
class EOutOfResources : public rtl::EOutOfResources {
public:
    EOutOfResources() : rtl::EOutOfResources("Out of system resources") {}
};
class EInvalidGraphic : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

struct TPoint {
    int X = 0;
    int Y = 0;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
};
inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
void InflateRect(TRect& rect, int dx, int dy);
void OffsetRect(TRect& rect, int dx, int dy);

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TBrushStyle { bsSolid, bsClear };
enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
enum TFontPitch { fpDefault, fpVariable, fpFixed };

class TPen {
public:
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
};

class TBrush {
public:
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

class TFont {
public:
    TColor Color = clWindowText;
    // Negative: the character height in pixels; positive: the cell height.
    int Height = -13;
    std::string Name = "MS Sans Serif";
    int Style = 0;  // a set of TFontStyle bits
    TFontPitch Pitch = fpDefault;

    bool operator==(const TFont& other) const = default;
    void SetSize(int points) { Height = -(points * 96 + 36) / 72; }
};

// The point size a font is drawn at: the size its Height asks for; for the
// platform's raster face "MS Sans Serif", brought down to the largest size it
// came in (8, 10, 12, 14, 18, 24) and never below its smallest, 8 points. A
// scalable face ("Arial") draws at the size asked, as the forms' layouts
// expect. The face itself maps to an installed one of the same kind (a sans
// face for "MS Sans Serif" and "Arial").
int DrawnPointSize(const TFont& font);
int PointsToPixels(int points);

// Text drawing flags of DrawText.
constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_VCENTER = 0x0004;
constexpr unsigned DT_BOTTOM = 0x0008;
constexpr unsigned DT_WORDBREAK = 0x0010;
constexpr unsigned DT_SINGLELINE = 0x0020;
constexpr unsigned DT_EXPANDTABS = 0x0040;
constexpr unsigned DT_NOCLIP = 0x0100;
constexpr unsigned DT_CALCRECT = 0x0400;
constexpr unsigned DT_NOPREFIX = 0x0800;

class TBitmap;

class TCanvas : public rtl::TObject {
public:
    TCanvas() = default;
    ~TCanvas() override = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen& Pen() { return pen_; }
    TBrush& Brush() { return brush_; }
    TFont& Font() { return font_; }
    void SetFont(const TFont& font) { font_ = font; }
    TPoint PenPos() const { return penPos_; }

    // The image drawn on, and what to call after each drawing operation
    // (a control shows the change at once, the screen surface updates itself).
    void SetTarget(QImage* image, std::function<void()> changed = {});
    QImage* Target() const { return image_; }
    bool HasTarget() const { return image_ != nullptr; }
    // Draws on a device context: for the display's, on the screen surface.
    void SetHandle(win::HDC dc);
    win::HDC Handle() const { return dc_; }
    // A copy of everything the canvas has drawn on (tests and pictures).
    void CopyToBitmap(TBitmap& target) const;

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polyline(const std::vector<TPoint>& points);
    void Rectangle(int x1, int y1, int x2, int y2);
    void FillRect(const TRect& rect);
    void FrameRect(const TRect& rect);
    void Ellipse(int x1, int y1, int x2, int y2);
    // Counter-clockwise from the direction of (x3, y3) to that of (x4, y4).
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Draw(int x, int y, const TBitmap& bitmap);
    void TextOut(int x, int y, const std::string& text);
    void TextRect(const TRect& rect, int x, int y, const std::string& text);
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;
    // As the platform's DrawText: with DT_CALCRECT only measures, setting
    // rect's right and bottom; returns the height of the text.
    int DrawText(const std::string& text, TRect& rect, unsigned format);
    // A dotted rectangle drawn by inverting pixels, so drawing it twice removes it.
    void DrawFocusRect(const TRect& rect);
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

private:
    void RequireTarget() const;
    void Changed();
    void PlotPixel(int x, int y, TColor rgb);
    void DrawThinLine(int x0, int y0, int x1, int y1);

    QImage* image_ = nullptr;
    win::HDC dc_ = nullptr;
    std::function<void()> changed_;
    TPen pen_;
    TBrush brush_;
    TFont font_;
    TPoint penPos_;
};

// A picture held in memory. Loading reads BMP files (8-bit palette files
// included) and the other formats Qt reads; saving writes by the extension.
class TBitmap : public rtl::TObject {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const;
    int Height() const;
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);
    bool Empty() const { return Width() == 0 || Height() == 0; }
    TCanvas& Canvas();

    void LoadFromFile(const std::string& path);  // raises EInvalidGraphic
    void SaveToFile(const std::string& path) const;
    // Copies the other picture (nullptr empties this one); raises OnChange.
    void Assign(const TBitmap* other);
    // The palette of a palette picture (0x00BBGGRR entries); empty otherwise.
    std::vector<TColor> Palette() const;
    int BitsPerPixel() const { return bitsPerPixel_; }

    QImage& Image() { return *image_; }
    const QImage& Image() const { return *image_; }
    // Raised after the picture changed through LoadFromFile, Assign or the size writers.
    rtl::TNotifyEvent OnChange;

private:
    void Changed();

    std::unique_ptr<QImage> image_;
    std::unique_ptr<TCanvas> canvas_;
    std::vector<TColor> palette_;
    int bitsPerPixel_ = 24;
};

}  // namespace vcl
