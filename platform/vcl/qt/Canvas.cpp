// The canvas and the bitmap on QImage and QPainter.
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPen>
#include <cmath>
#include <cstdlib>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/qt/QtBackend.h"

namespace vcl {

namespace {

// ColorToRGB comes first because a TColor may stand for a system colour, such as clBtnFace,
// instead of holding its own red, green and blue.
QColor ToQColor(TColor color) {
    TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQRgb(QRgb rgb) { return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

Qt::PenStyle ToQtPenStyle(TPenStyle style) {
    switch (style) {
        case psDash: return Qt::DashLine;
        case psDot: return Qt::DotLine;
        case psDashDot: return Qt::DashDotLine;
        case psDashDotDot: return Qt::DashDotDotLine;
        case psClear: return Qt::NoPen;
        case psSolid: break;
    }
    return Qt::SolidLine;
}

// Degrees, counter-clockwise with the y axis pointing up, of the direction
// from the centre of `box` towards (x, y).
double AngleTowards(const QRectF& box, int x, int y) {
    // The y difference is negated because image rows grow downwards: with the centre at (50, 50),
    // the point (50, 0) gives atan2(50, 0), which is 90 degrees.
    QPointF centre = box.center();
    return std::atan2(-(y - centre.y()), x - centre.x()) * 180.0 / M_PI;
}

// Turns DT_ format bits into Qt alignment flags. DT_CENTER wins over DT_RIGHT, and the vertical
// bits count only together with DT_SINGLELINE; other text starts at the top.
int QtAlignment(unsigned format) {
    int flags = 0;
    if (format & DT_CENTER) flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT) flags |= Qt::AlignRight;
    else flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM) flags |= Qt::AlignBottom;
        else flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
    }
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) flags |= Qt::TextWordWrap;
    return flags;
}

// Percent of the normal width at which the dialog face is drawn.
constexpr int kDialogFaceStretch = 88;

// An installed face for the platform's face names; other names are asked of
// the font database as they stand.
QString InstalledFace(const std::string& name) {
    // In order of preference: the first of these that is installed is taken.
    static const char* const kSansFaces[] = {"Liberation Sans", "Arimo", "Nimbus Sans", "DejaVu Sans"};
    if (!rtl::SameText(name, "MS Sans Serif") && !rtl::SameText(name, "Arial")) return QString::fromStdString(name);
    QStringList families = QFontDatabase::families();
    for (const char* face : kSansFaces)
        if (families.contains(face)) return face;
    // None of the listed faces is installed, so the desktop's general font stands in.
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

}  // namespace

QFont ToQFont(const TFont& font) {
    QFont result(InstalledFace(font.Name));
    // The platform drew each character as it stands, with no ligatures.
    result.setStyleHint(font.Pitch == fpFixed ? QFont::Monospace : QFont::SansSerif, QFont::PreferNoShaping);
    // The platform's dialog face was narrower than any installed sans face:
    // drawn a little condensed, captions fit the places the forms give them.
    if (rtl::SameText(font.Name, "MS Sans Serif")) result.setStretch(kDialogFaceStretch);
    // The size is set in pixels, so Qt does not scale the text by the resolution of the device it
    // is drawn on.
    result.setPixelSize(PointsToPixels(DrawnPointSize(font)));
    result.setBold(font.Style & fsBold);
    result.setItalic(font.Style & fsItalic);
    result.setUnderline(font.Style & fsUnderline);
    result.setStrikeOut(font.Style & fsStrikeOut);
    if (font.Pitch == fpFixed) result.setFixedPitch(true);
    return result;
}

// ---------------------------------------------------------------- TCanvas

void TCanvas::SetTarget(QImage* image, std::function<void()> changed) {
    // The image is borrowed, not owned: it must outlive the canvas or be replaced by another
    // SetTarget call. `changed` may be empty.
    image_ = image;
    changed_ = std::move(changed);
}

void TCanvas::CopyToBitmap(TBitmap& target) const {
    if (!image_) {
        target.SetSize(0, 0);
        return;
    }
    target.SetSize(image_->width(), image_->height());
    target.Image() = image_->convertToFormat(QImage::Format_RGB32);
}

void TCanvas::RequireTarget() const {
    // Drawing methods call this before they touch image_, which PlotPixel and DrawThinLine use
    // unchecked. Measuring text and reading a pixel do without it.
    if (!image_ || image_->isNull()) throw EOutOfResources();
}

void TCanvas::Changed() {
    if (changed_) changed_();
}

void TCanvas::PlotPixel(int x, int y, TColor rgb) {
    // Points off the image are dropped here, so lines and frames may run past its edges without
    // clipping of their own.
    if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return;
    image_->setPixel(x, y, qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
}

// A one-pixel line from (x0, y0) up to, not including, (x1, y1).
void TCanvas::DrawThinLine(int x0, int y0, int x1, int y1) {
    TColor rgb = ColorToRGB(pen_.Color);
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // Bresenham's method: `error` decides after each pixel whether x, y or both advance. From (0,
    // 0) to (4, 2), dx is 4, dy is -2 and error starts at 2; the pixels set are (0, 0), (1, 1),
    // (2, 1) and (3, 2).
    int error = dx + dy;
    int step = 0;
    while (x0 != x1 || y0 != y1) {
        // A dotted pen sets every other pixel; the other broken styles set three and skip three.
        // The count starts afresh with each line. A psClear pen must be kept out by the caller, as
        // it would draw dashes here.
        bool dashGap = pen_.Style != psSolid && (step / (pen_.Style == psDot ? 1 : 3)) % 2 == 1;
        if (!dashGap) PlotPixel(x0, y0, rgb);
        ++step;
        int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

void TCanvas::MoveTo(int x, int y) { penPos_ = {x, y}; }

void TCanvas::LineTo(int x, int y) {
    RequireTarget();
    if (pen_.Style != psClear) {
        if (pen_.Width <= 1) {
            DrawThinLine(penPos_.X, penPos_.Y, x, y);
        } else {
            // This painter ends with its block, before Changed() runs, so the callback finds an
            // image that nobody is painting on.
            QPainter painter(image_);
            QPen pen(ToQColor(pen_.Color), pen_.Width, ToQtPenStyle(pen_.Style), Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(penPos_.X, penPos_.Y, x, y);
        }
    }
    // The position moves even when a psClear pen drew nothing, so a chain of LineTo calls keeps
    // its shape.
    penPos_ = {x, y};
    Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    if (points.empty()) return;
    // The segments are drawn with LineTo, which moves the pen position, so the caller's position
    // is put back at the end.
    TPoint saved = penPos_;
    MoveTo(points[0].X, points[0].Y);
    // A thin line leaves out its end pixel, which the next segment then sets as its start; the
    // very last point stays unset. TTabSet::PaintTab therefore ends its outline one row above the
    // tab, at rect.Top - 1. Each segment reports a change of its own.
    for (size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
    penPos_ = saved;
}

void TCanvas::FillRect(const TRect& rect) {
    RequireTarget();
    // Right and Bottom lie just outside the filled area. An empty or reversed rectangle, or a
    // clear brush, draws nothing and reports no change.
    if (brush_.Style == bsClear || rect.Width() <= 0 || rect.Height() <= 0) return;
    QPainter painter(image_);
    painter.fillRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), ToQColor(brush_.Color));
    painter.end();
    Changed();
}

void TCanvas::FrameRect(const TRect& rect) {
    RequireTarget();
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    // The frame is one pixel wide and takes the brush's colour; neither the pen nor the brush's
    // style plays a part.
    TColor rgb = ColorToRGB(brush_.Color);
    for (int x = rect.Left; x < rect.Right; ++x) {
        PlotPixel(x, rect.Top, rgb);
        PlotPixel(x, rect.Bottom - 1, rgb);
    }
    for (int y = rect.Top; y < rect.Bottom; ++y) {
        PlotPixel(rect.Left, y, rgb);
        PlotPixel(rect.Right - 1, y, rgb);
    }
    Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    RequireTarget();
    if (x2 <= x1 || y2 <= y1) return;
    if (brush_.Style != bsClear) {
        // Without an outline the filled area is a pixel narrower and lower, as
        // the original platform drew it: the outline's right and bottom column
        // and row are left out with it.
        int trim = pen_.Style == psClear ? 1 : 0;
        QPainter painter(image_);
        painter.fillRect(QRect(x1, y1, x2 - x1 - trim, y2 - y1 - trim), ToQColor(brush_.Color));
    }
    if (pen_.Style != psClear) {
        int width = std::max(1, pen_.Width);
        TPoint saved = penPos_;
        TPen savedPen = pen_;
        pen_.Width = 1;
        // A wide pen draws its outline inside the rectangle, ring by ring.
        for (int ring = 0; ring < width && x1 + ring < x2 - 1 - ring && y1 + ring < y2 - 1 - ring; ++ring) {
            int l = x1 + ring, t = y1 + ring, r = x2 - 1 - ring, b = y2 - 1 - ring;
            // Each side leaves out its end corner, which the next side sets as its start, so the
            // four close the ring. For Rectangle(0, 0, 4, 4) they run between 0 and 3 and set 12
            // pixels, three a side.
            DrawThinLine(l, t, r, t);
            DrawThinLine(r, t, r, b);
            DrawThinLine(r, b, l, b);
            DrawThinLine(l, b, l, t);
        }
        pen_ = savedPen;
        penPos_ = saved;
    }
    Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    RequireTarget();
    QPainter painter(image_);
    if (pen_.Style == psClear) painter.setPen(Qt::NoPen);
    else painter.setPen(QPen(ToQColor(pen_.Color), std::max(1, pen_.Width), ToQtPenStyle(pen_.Style)));
    if (brush_.Style == bsClear) painter.setBrush(Qt::NoBrush);
    else painter.setBrush(ToQColor(brush_.Color));
    // Qt's outline reaches one pixel beyond the right and bottom of the rectangle it is given, so
    // with a pen the box is made one pixel smaller to stay within x2 and y2.
    if (pen_.Style == psClear) painter.drawEllipse(QRect(x1, y1, x2 - x1, y2 - y1));
    else painter.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    painter.end();
    Changed();
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    RequireTarget();
    if (pen_.Style == psClear) return;
    QRectF box(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
    double start = AngleTowards(box, x3, y3);
    double end = AngleTowards(box, x4, y4);
    // The arc runs counter-clockwise from the first point's direction to the second's, so the span
    // must be positive: from 90 to 0 degrees it is -90, which becomes 270. Two equal directions
    // give 360, the whole ellipse.
    double span = end - start;
    while (span <= 0) span += 360.0;
    QPainter painter(image_);
    painter.setPen(QPen(ToQColor(pen_.Color), std::max(1, pen_.Width), ToQtPenStyle(pen_.Style), Qt::FlatCap));
    // drawArc counts in sixteenths of a degree, so 90 degrees are passed as 1440.
    painter.drawArc(box, static_cast<int>(std::lround(start * 16)), static_cast<int>(std::lround(span * 16)));
    painter.end();
    Changed();
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
    RequireTarget();
    if (bitmap.Empty()) return;
    QPainter painter(image_);
    painter.drawImage(x, y, bitmap.Image());
    painter.end();
    Changed();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    RequireTarget();
    QFont font = ToQFont(font_);
    QFontMetrics metrics(font);
    QString qtext = QString::fromStdString(text);
    QRect box(x, y, metrics.horizontalAdvance(qtext), metrics.height());
    QPainter painter(image_);
    if (brush_.Style != bsClear) painter.fillRect(box, ToQColor(brush_.Color));
    painter.setFont(font);
    painter.setPen(ToQColor(font_.Color));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, qtext);
    painter.end();
    // The position moves to the end of the text, so that a further text or line can go on from
    // there.
    penPos_ = {x + box.width(), y};
    Changed();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text) {
    RequireTarget();
    QRect clip(rect.Left, rect.Top, rect.Width(), rect.Height());
    QPainter painter(image_);
    painter.setClipRect(clip);
    // The background fills the whole rectangle, not just the part behind the text as in TextOut.
    if (brush_.Style != bsClear) painter.fillRect(clip, ToQColor(brush_.Color));
    painter.setFont(ToQFont(font_));
    painter.setPen(ToQColor(font_.Color));
    // The box is made far larger than any usual text, so that only the clip rectangle cuts it off.
    painter.drawText(QRect(x, y, 32767, 32767), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(text));
    painter.end();
    Changed();
}

int TCanvas::TextWidth(const std::string& text) const {
    return QFontMetrics(ToQFont(font_)).horizontalAdvance(QString::fromStdString(text));
}

int TCanvas::TextHeight(const std::string& text) const {
    (void)text;
    return QFontMetrics(ToQFont(font_)).height();
}

int TCanvas::DrawText(const std::string& text, TRect& rect, unsigned format) {
    QFont font = ToQFont(font_);
    QFontMetrics metrics(font);
    QString qtext = QString::fromStdString(text);
    // A single & marks an accelerator and is taken out; && stands for a real one and is parked as
    // \x01 meanwhile. "Save && E&xit" becomes "Save & Exit". The marked letter is not underlined.
    if (!(format & DT_NOPREFIX)) qtext.replace("&&", "\x01").remove('&').replace('\x01', '&');
    int flags = QtAlignment(format);
    // Measuring returns before RequireTarget, so it works on a canvas without an image;
    // TTabSet::TabRects relies on this.
    if (format & DT_CALCRECT) {
        int width = (format & DT_WORDBREAK) ? std::max(1, rect.Width()) : 32767;
        QRect bounds = metrics.boundingRect(QRect(rect.Left, rect.Top, width, 32767), flags, qtext);
        // An empty text still takes the height of one line.
        int height = qtext.isEmpty() ? metrics.height() : bounds.height();
        // With DT_WORDBREAK a single word may be wider than the rectangle; the result is then held
        // to the width given.
        rect.Right = rect.Left + ((format & DT_WORDBREAK) ? std::min(bounds.width(), width) : bounds.width());
        rect.Bottom = rect.Top + height;
        return height;
    }
    RequireTarget();
    QPainter painter(image_);
    if (!(format & DT_NOCLIP)) painter.setClipRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()));
    painter.setFont(font);
    painter.setPen(ToQColor(font_.Color));
    QRect box(rect.Left, rect.Top, rect.Width(), rect.Height());
    QRect drawn = painter.boundingRect(box, flags, qtext);
    if (brush_.Style != bsClear) painter.fillRect(drawn, ToQColor(brush_.Color));
    painter.drawText(box, flags, qtext);
    painter.end();
    Changed();
    return drawn.height();
}

void TCanvas::DrawFocusRect(const TRect& rect) {
    RequireTarget();
    auto invert = [this](int x, int y) {
        if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return;
        // Inverting the colour bits lets a second call with the same rectangle remove the mark.
        // The mask leaves the top byte, the alpha, alone.
        image_->setPixel(x, y, image_->pixel(x, y) ^ 0x00FFFFFF);
    };
    for (int x = rect.Left; x < rect.Right; x += 2) {
        invert(x, rect.Top);
        // In a rectangle one row high, top and bottom are the same pixels; inverting them twice
        // would make the mark vanish.
        if (rect.Bottom - 1 > rect.Top) invert(x, rect.Bottom - 1);
    }
    // The sides start two rows down and stop before the bottom row, because the loop above has
    // already dealt with the top and bottom rows.
    for (int y = rect.Top + 2; y < rect.Bottom - 1; y += 2) {
        invert(rect.Left, y);
        if (rect.Right - 1 > rect.Left) invert(rect.Right - 1, y);
    }
    Changed();
}

TColor TCanvas::Pixel(int x, int y) const {
    // Unlike the drawing methods, this raises nothing without an image: it answers -1, as it does
    // for a point outside.
    if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return -1;
    return FromQRgb(image_->pixel(x, y));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    RequireTarget();
    PlotPixel(x, y, ColorToRGB(color));
    Changed();
}

// ---------------------------------------------------------------- TBitmap

TBitmap::TBitmap() : image_(std::make_unique<QImage>()) {}

TBitmap::~TBitmap() = default;

int TBitmap::Width() const { return image_->width(); }
int TBitmap::Height() const { return image_->height(); }

void TBitmap::SetWidth(int width) { SetSize(width, Height()); }
void TBitmap::SetHeight(int height) { SetSize(Width(), height); }

void TBitmap::SetSize(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == Width() && height == Height()) return;
    QImage resized(width, height, QImage::Format_RGB32);
    // The old picture keeps its place at the upper left; room gained at the right and bottom is
    // white, and what no longer fits is cut off.
    resized.fill(Qt::white);
    if (!image_->isNull()) {
        QPainter painter(&resized);
        painter.drawImage(0, 0, *image_);
    }
    *image_ = resized;
    Changed();
}

TCanvas& TBitmap::Canvas() {
    if (!canvas_) {
        canvas_ = std::make_unique<TCanvas>();
        // The canvas keeps this pointer, so the methods here assign into *image_ and never replace
        // the QImage object itself. No callback is passed: drawing on the canvas does not raise
        // OnChange.
        canvas_->SetTarget(image_.get());
    }
    return *canvas_;
}

void TBitmap::LoadFromFile(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    QImage loaded = reader.read();
    // Raised before any member is touched, so a failed load leaves the former picture in place.
    if (loaded.isNull()) throw EInvalidGraphic("Bitmap image is not valid: " + path);
    palette_.clear();
    // The colour table and depth are read before the conversion to 32 bits, which drops them. A
    // picture without a colour table leaves the palette empty.
    for (QRgb entry : loaded.colorTable()) palette_.push_back(FromQRgb(entry));
    bitsPerPixel_ = loaded.depth();
    *image_ = loaded.convertToFormat(QImage::Format_RGB32);
    Changed();
}

void TBitmap::SaveToFile(const std::string& path) const {
    // Qt picks the file format from the suffix of the path.
    if (!image_->save(QString::fromStdString(path)))
        throw rtl::EInOutError(5, "Cannot write the picture to " + path);
}

// Copies picture, palette and depth; null empties the picture and the palette. Assigning a bitmap
// to itself does nothing and raises no OnChange.
void TBitmap::Assign(const TBitmap* other) {
    if (other == this) return;
    if (other) {
        *image_ = *other->image_;
        palette_ = other->palette_;
        bitsPerPixel_ = other->bitsPerPixel_;
    } else {
        *image_ = QImage();
        palette_.clear();
    }
    Changed();
}

std::vector<TColor> TBitmap::Palette() const { return palette_; }

void TBitmap::Changed() {
    if (OnChange) OnChange(this);
}

}  // namespace vcl
