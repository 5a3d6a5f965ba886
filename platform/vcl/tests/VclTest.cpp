/*
 * Tests the widget set from drawing up to the application loop: canvas edges, colours, bitmaps,
 * bevels, alignment, edit controls, modal forms and fonts. Drawing is checked by reading single
 * pixels back from a bitmap or the screen surface. Tests that need an event loop start a short
 * timer first, whose handler ends the loop from inside. The fixture catches message boxes in a
 * list, so that none waits for a user; the font tests at the end do without it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Display.h"

using namespace vcl;

namespace {

class VclTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application();
        // The handler answers OK at once and keeps what the box would have shown. It captures the
        // fixture, so it must not outlive the test.
        previous_ = win::SetMessageBoxHandler([this](win::HWND, const std::string& text, const std::string& caption, win::UINT type) {
            boxes.push_back({text, caption, type});
            return win::IDOK;
        });
    }
    // Puts the former handler back before the fixture, which the installed one points to, is
    // destroyed.
    void TearDown() override { win::SetMessageBoxHandler(previous_); }

    struct Box {
        std::string text, caption;
        win::UINT type;
    };
    std::vector<Box> boxes;

private:
    win::MessageBoxHandler previous_;
};

// Returns the bitmap it was given, so a caller can go straight on to its canvas. The brush stays
// white afterwards.
TBitmap& Blank(TBitmap& bitmap, int width, int height) {
    bitmap.SetSize(width, height);
    bitmap.Canvas().Brush().Color = clWhite;
    bitmap.Canvas().FillRect(Rect(0, 0, width, height));
    return bitmap;
}

TEST_F(VclTest, LinesStopBeforeTheirEndPointAndRectanglesBeforeTheirRightAndBottomEdges) {
    TBitmap bitmap;
    TCanvas& canvas = Blank(bitmap, 20, 20).Canvas();
    canvas.Pen().Color = clRed;
    canvas.MoveTo(2, 2);
    // The line covers x 2 to 9; the end point 10 is left out.
    canvas.LineTo(10, 2);
    EXPECT_EQ(canvas.Pixel(2, 2), clRed);
    EXPECT_EQ(canvas.Pixel(9, 2), clRed);
    EXPECT_EQ(canvas.Pixel(10, 2), clWhite);

    canvas.Pen().Color = clNavy;
    canvas.Brush().Color = clNavy;
    // Covers x 4 to 11 and y 4 to 13. The navy area stays in place, so that the next rectangle
    // shows by the navy left over where it stops short.
    canvas.Rectangle(4, 4, 12, 14);
    EXPECT_EQ(canvas.Pixel(4, 4), clNavy);
    EXPECT_EQ(canvas.Pixel(11, 13), clNavy);
    EXPECT_EQ(canvas.Pixel(12, 8), clWhite);
    EXPECT_EQ(canvas.Pixel(8, 14), clWhite);

    // Without an outline the fill is a pixel narrower and lower.
    canvas.Pen().Style = psClear;
    canvas.Brush().Color = clRed;
    // The same corners now fill only x 4 to 10 and y 4 to 12, because the clear pen still takes up
    // the last column and row.
    canvas.Rectangle(4, 4, 12, 14);
    EXPECT_EQ(canvas.Pixel(4, 4), clRed);
    EXPECT_EQ(canvas.Pixel(10, 12), clRed);
    EXPECT_EQ(canvas.Pixel(11, 8), clNavy);
    EXPECT_EQ(canvas.Pixel(8, 13), clNavy);
}

TEST_F(VclTest, SystemColoursResolveToTheClassicScheme) {
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xC0C0C0);
    EXPECT_EQ(ColorToRGB(clBtnShadow), 0x808080);
    EXPECT_EQ(ColorToRGB(clBtnHighlight), 0xFFFFFF);
    // A colour value holds red in its lowest byte and blue in its highest, the reverse of the
    // usual RRGGBB notation.
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
}

TEST_F(VclTest, EightBitBitmapLoadsWithItsPalette) {
    std::string path = (std::filesystem::temp_directory_path() / "vcl_test_8bit.bmp").string();
    // Write a 2x1 uncompressed 8-bit BMP: palette entry 0 blue, 1 red.
    std::vector<unsigned char> file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54 + 8, 0, 0, 0,
                                       40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0,
                                       4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                                       0xFF, 0, 0, 0, 0, 0, 0xFF, 0, 1, 0, 0, 0};
    // The size is 54 bytes of headers, 8 of palette and 4 of pixels, 66 in all, so the low byte of
    // the size field is enough. The row holds the indexes 1 and 0 and two bytes of padding, as BMP
    // rows end on a multiple of four. Palette entries are stored blue first.
    file[2] = static_cast<unsigned char>(file.size());
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);

    TBitmap loaded;
    int changes = 0;
    loaded.OnChange = [&](rtl::TObject*) { ++changes; };
    loaded.LoadFromFile(path);
    // Loading must report one change, however many properties it sets on the way.
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(loaded.Width(), 2);
    EXPECT_EQ(loaded.BitsPerPixel(), 8);
    // Index 1 comes first in the row, so the left pixel is red although blue is the first palette
    // entry.
    EXPECT_EQ(loaded.Canvas().Pixel(0, 0), clRed);
    EXPECT_EQ(loaded.Canvas().Pixel(1, 0), clBlue);
    ASSERT_GE(loaded.Palette().size(), 2u);
    EXPECT_EQ(loaded.Palette()[0], clBlue);
    EXPECT_THROW(loaded.LoadFromFile(path + ".missing"), EInvalidGraphic);
}

// Reads two pixels from the left edge and the outermost one on the right, halfway down to keep
// clear of the corners. Each bevel is one pixel wide: raised is light on the left and dark on the
// right, lowered the reverse. Without an inner bevel the second pixel is the panel's face.
TEST_F(VclTest, PanelDrawsItsOuterAndInnerBevels) {
    struct Case {
        TPanelBevel outer, inner;
        TColor left0, left1, right0;
    } cases[] = {
        {bvRaised, bvNone, clWhite, clSilver, clGray},
        {bvLowered, bvLowered, clGray, clGray, clWhite},
        {bvRaised, bvLowered, clWhite, clGray, clGray},
        {bvNone, bvNone, clSilver, clSilver, clSilver},
    };
    TForm form(nullptr);
    for (const Case& c : cases) {
        TPanel panel(nullptr);
        panel.SetParent(&form);
        panel.SetBounds(0, 0, 40, 20);
        panel.SetBevelOuter(c.outer);
        panel.SetBevelInner(c.inner);
        TBitmap shot;
        panel.PaintTo(shot);
        EXPECT_EQ(shot.Canvas().Pixel(0, 10), c.left0);
        EXPECT_EQ(shot.Canvas().Pixel(1, 10), c.left1);
        EXPECT_EQ(shot.Canvas().Pixel(39, 10), c.right0);
    }
}

// The panel keeps its default bevel of one pixel, so children start at 1 and are 20 - 2 = 18 high.
// The right one moves from 239 to 339 when the panel is widened, without any further call.
TEST_F(VclTest, AlignedChildrenShareTheClientAreaInsideTheBevel) {
    TPanel panel(nullptr);
    panel.SetBounds(0, 0, 300, 20);
    TPanel* left = new TPanel(nullptr);
    left->SetParent(&panel);
    left->SetWidth(50);
    left->SetAlign(alLeft);
    TPanel* right = new TPanel(nullptr);
    right->SetParent(&panel);
    right->SetWidth(60);
    right->SetAlign(alRight);
    EXPECT_EQ(left->Left(), 1);
    EXPECT_EQ(left->Height(), 18);
    EXPECT_EQ(right->Left(), 300 - 1 - 60);
    panel.SetWidth(400);
    EXPECT_EQ(right->Left(), 400 - 1 - 60);
}

TEST_F(VclTest, EditSelectionMessagesPackStartAndEnd) {
    TForm form(nullptr);
    TEdit edit(nullptr);
    edit.SetParent(&form);
    edit.SetText("5:11 PM");
    edit.Perform(EM_SETSEL, 0, MakeLParam(2, 4));
    LRESULT selection = edit.Perform(EM_GETSEL, 0, 0);
    EXPECT_EQ(LoWord(static_cast<uint32_t>(selection)), 2);
    EXPECT_EQ(HiWord(static_cast<uint32_t>(selection)), 4);
    // An end past the text is cut to its length: "5:11 PM" has 7 characters, so 0xFFFF comes back
    // as 7.
    edit.Perform(EM_SETSEL, 0, MakeLParam(5, 0xFFFF));
    selection = edit.Perform(EM_GETSEL, 0, 0);
    EXPECT_EQ(LoWord(static_cast<uint32_t>(selection)), 5);
    EXPECT_EQ(HiWord(static_cast<uint32_t>(selection)), 7);
}

TEST_F(VclTest, MemoRunsOutOfRoomLikeThePlatformsEditControl) {
    TMemo memo(nullptr);
    memo.SetCapacity(20);
    memo.Lines().Add("12345678");  // 10 with its line end
    memo.Lines().Add("12345678");  // 20
    // Even an empty line needs two characters for its line end, which would make 22 of 20. The
    // refused line must not be counted, and clearing must give the room back.
    EXPECT_THROW(memo.Lines().Add(""), rtl::EOutOfResources);
    EXPECT_EQ(memo.Lines().Count(), 2);
    memo.Lines().Clear();
    memo.Lines().Add("again");
    EXPECT_EQ(memo.Lines().Count(), 1);
    EXPECT_EQ(TMemo(nullptr).Capacity(), 32767u);
}

TEST_F(VclTest, UnhandledExceptionShowsTheStandardBoxWithAFullStopAndTheTitle) {
    // The title is longer than the caption may be; 63 of its 70 characters are kept.
    Application().SetTitle(std::string(70, 'T'));
    Application().HandleException(nullptr, std::make_exception_ptr(rtl::Exception("Disk full")));
    // EAbort ends an action silently, so only the first exception leaves a box.
    Application().HandleException(nullptr, std::make_exception_ptr(EAbort()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Disk full.");
    EXPECT_EQ(boxes[0].caption, std::string(63, 'T'));
    EXPECT_EQ(boxes[0].type, win::MB_OK | win::MB_ICONSTOP);
}

TEST_F(VclTest, ShowModalRunsUntilAModalResultIsSet) {
    TForm form(nullptr);
    TTimer timer(nullptr);
    timer.SetInterval(10);
    // ShowModal does not return by itself; the timer fires inside its loop and sets the result
    // that ends it.
    timer.OnTimer = [&](rtl::TObject*) { form.SetModalResult(mrOk); };
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_FALSE(form.Visible());
}

TEST_F(VclTest, DisplayContextDrawsOnTheScreenSurfaceUntilTheScreenIsInvalidated) {
    win::HDC dc = win::CreateDC("DISPLAY");
    ASSERT_NE(dc, nullptr);
    TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.SetPixel(5, 5, clRed);
    EXPECT_EQ(canvas.Pixel(5, 5), clRed);
    // No window is named, which means the whole screen: what was drawn straight on its surface is
    // gone afterwards.
    win::InvalidateRect(nullptr, nullptr, true);
    EXPECT_NE(canvas.Pixel(5, 5), clRed);
    EXPECT_TRUE(win::DeleteDC(dc));
    EXPECT_EQ(win::CreateDC("PRINTER"), nullptr);
}

TEST_F(VclTest, RunEndsWhenTheMainFormCloses) {
    TForm form(nullptr);
    Application().SetMainForm(&form);
    TTimer timer(nullptr);
    timer.SetInterval(10);
    // Run blocks until the main form closes, so the closing has to come from a timer started
    // before it.
    timer.OnTimer = [&](rtl::TObject*) { form.Close(); };
    Application().Run();
    EXPECT_TRUE(Application().Terminated());
    EXPECT_FALSE(form.Visible());
}

}  // namespace

namespace {

// A negative height is a character height, at 96 dots an inch 72/96 of a point each: -12 is 9
// points, which Arial draws as asked and the raster face as 8. -8 would be 6 points, but the
// raster face draws 8. A positive height is that of the whole cell, so 20 gives 12 points and not
// 15.
TEST(FontTest, TheRasterFaceSnapsToItsSizesAndAScalableFaceDrawsAtTheSizeAsked) {
    struct Case {
        const char* name;
        int height;
        int points;
    } cases[] = {
        {"MS Sans Serif", -11, 8},  {"MS Sans Serif", -12, 8},  {"MS Sans Serif", -13, 10},
        {"MS Sans Serif", -17, 12}, {"MS Sans Serif", -22, 14}, {"MS Sans Serif", 20, 12},
        {"MS Sans Serif", -8, 8},   {"Arial", -12, 9},           {"Arial", -9, 7},
        {"Arial", -7, 5},
    };
    for (const Case& c : cases) {
        TFont font;
        font.Name = c.name;
        font.Height = c.height;
        EXPECT_EQ(DrawnPointSize(font), c.points) << c.name << " " << c.height;
    }
}

TEST(FontTest, ThePlatformsFacesDrawWithAnInstalledSansFace) {
    Application();
    TBitmap bitmap;
    bitmap.SetSize(60, 20);
    TCanvas& canvas = bitmap.Canvas();
    for (const char* name : {"MS Sans Serif", "Arial"}) {
        canvas.Font().Name = name;
        canvas.Font().SetSize(8);
        // Eight points at 96 dots an inch: a line of about 13 pixels.
        EXPECT_GE(canvas.TextHeight("Ag"), 11) << name;
        EXPECT_LE(canvas.TextHeight("Ag"), 16) << name;
        // Measuring is not limited by the bitmap, which is itself only 60 pixels wide.
        EXPECT_GT(canvas.TextWidth("Verify Table Info"), 60) << name;
    }
}

}  // namespace
