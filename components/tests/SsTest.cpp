/*
 * Exercises TSplashScreen by reading back pixels of the screen it draws on. Outside the designer,
 * giving it a picture with Splash on draws immediately, so frame, delay and tile settings are made
 * beforehand. The screen is shared by all tests and keeps what was drawn, which is why the fixture
 * repaints it before and after each one. The last tests cover what happens on destruction, in a
 * form designer and inside a window.
 */
#include "components/Ss.h"

#include "components/tests/ComponentTestSupport.h"

using namespace vcl;

namespace {

// An owner being edited in a form designer.
class DesigningOwner : public rtl::TComponent {
public:
    // The flag is set on the owner alone; a splash screen created with this owner then behaves as
    // in the designer.
    DesigningOwner() : rtl::TComponent(nullptr) { state_ |= rtl::csDesigning; }
};

class SplashTest : public componenttest::ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        // A null window handle invalidates all windows, which clears away pictures left on the
        // screen.
        win::InvalidateRect(nullptr, nullptr, true);
    }
    void TearDown() override {
        win::InvalidateRect(nullptr, nullptr, true);
        ComponentTest::TearDown();
    }
    static void Picture(TBitmap& bitmap, int width, int height, TColor color) {
        bitmap.SetSize(width, height);
        bitmap.Canvas().Brush().Color = color;
        bitmap.Canvas().FillRect(Rect(0, 0, width, height));
    }
    static TColor ScreenPixel(TSplashScreen& splash, int x, int y) { return splash.ScreenCanvas().Pixel(x, y); }
};

TEST_F(SplashTest, FrameRingsAndBlackOutlineAroundTheCentredPicture) {
    for (int16_t width : {2, 3}) {
        win::InvalidateRect(nullptr, nullptr, true);
        TSplashScreen splash(nullptr);
        splash.SetDrawSplashFrame(true);
        splash.SetFrameLColor(clRed);
        splash.SetFrameTColor(clBlue);
        splash.SetFrameRColor(clYellow);
        splash.SetFrameBColor(clAqua);
        splash.SetFrameWidth(width);
        // A white desktop, so that what lies outside the frame shows as such.
        splash.ScreenCanvas().Brush().Color = clWhite;
        splash.ScreenCanvas().FillRect(Rect(0, 0, Screen().Width(), Screen().Height()));
        TBitmap picture;
        Picture(picture, 40, 20, clLime);
        splash.SetSplashBitmap(&picture);

        // Right and bottom are exclusive: the picture's last column is r - 1. Ring i therefore
        // lies at l - i on the left but at r + i - 1 on the right.
        int l = Screen().Width() / 2 - 20, t = Screen().Height() / 2 - 10, r = l + 40, b = t + 20;
        int midX = l + 20, midY = t + 10;
        EXPECT_EQ(ScreenPixel(splash, l, t), clLime);
        EXPECT_EQ(ScreenPixel(splash, r - 1, b - 1), clLime);
        // The outermost ring of the frame width is the black outline: width 3 gives coloured rings
        // 1 and 2 and black ring 3, width 2 a single coloured ring.
        for (int i = 1; i < width; ++i) {
            EXPECT_EQ(ScreenPixel(splash, l - i, midY), clRed) << i;
            EXPECT_EQ(ScreenPixel(splash, midX, t - i), clBlue) << i;
            EXPECT_EQ(ScreenPixel(splash, r + i - 1, midY), clYellow) << i;
            EXPECT_EQ(ScreenPixel(splash, midX, b + i - 1), clAqua) << i;
            // Each corner belongs to one side.
            EXPECT_EQ(ScreenPixel(splash, l - i, t - i), clBlue) << i;
            EXPECT_EQ(ScreenPixel(splash, r + i - 1, t - i), clYellow) << i;
            EXPECT_EQ(ScreenPixel(splash, r + i - 1, b + i - 1), clAqua) << i;
            EXPECT_EQ(ScreenPixel(splash, l - i, b + i - 1), clRed) << i;
        }
        int f = width;
        for (auto [x, y] : {std::pair{l - f, midY}, {midX, t - f}, {r + f - 1, midY}, {midX, b + f - 1}, {l - f, t - f},
                            {r + f - 1, t - f}, {r + f - 1, b + f - 1}, {l - f, b + f - 1}})
            EXPECT_EQ(ScreenPixel(splash, x, y), clBlack) << width << " at " << x << "," << y;
        // One pixel beyond the outline the white desktop must be untouched.
        EXPECT_EQ(ScreenPixel(splash, l - f - 1, midY), clWhite);
        EXPECT_EQ(ScreenPixel(splash, midX, b + f), clWhite);

        TBitmap screen;
        splash.ScreenCanvas().CopyToBitmap(screen);
        SavePicture(screen, "SplashFrame" + std::to_string(width));
    }
}

TEST_F(SplashTest, FrameWidthBelowTwoReadsTwo) {
    TSplashScreen splash(nullptr);
    // With one pixel taken by the black outline, 2 is the smallest width that still shows a
    // coloured ring.
    for (int16_t value : {1, 0, -5}) {
        splash.SetFrameWidth(value);
        EXPECT_EQ(splash.FrameWidth(), 2) << value;
    }
    splash.SetFrameWidth(3);
    EXPECT_EQ(splash.FrameWidth(), 3);
}

TEST_F(SplashTest, AutoSizeTakesThePictureAndItsFrame) {
    TSplashScreen splash(nullptr);
    EXPECT_EQ(splash.Width(), 200);
    EXPECT_EQ(splash.Height(), 120);
    // With Splash off the picture only serves to give the size and is not drawn on the screen.
    splash.Splash = false;
    TBitmap picture;
    Picture(picture, 436, 235, clLime);
    splash.SetSplashBitmap(&picture);
    splash.SetDrawSplashFrame(true);
    splash.SetFrameWidth(3);
    splash.SetAutoSize(true);
    // The second call must not add the frame again. The size stays at 436 + 2 * 3 = 442 by 235 + 2
    // * 3 = 241.
    splash.SetAutoSize(true);
    EXPECT_TRUE(splash.AutoSize());
    EXPECT_EQ(splash.Width(), 442);
    EXPECT_EQ(splash.Height(), 241);
}

TEST_F(SplashTest, OnlyTheFirstPictureIsShownAndAZeroDelayDoesNotWait) {
    TSplashScreen splash(nullptr);
    splash.SetDelayEnabled(true);
    splash.SetDelayTime(0);  // the clock is fixed: any wait would never end
    TBitmap first, second;
    Picture(first, 40, 20, clLime);
    Picture(second, 40, 20, clRed);
    splash.SetSplashBitmap(&first);
    int cx = Screen().Width() / 2, cy = Screen().Height() / 2;
    EXPECT_EQ(ScreenPixel(splash, cx, cy), clLime);
    // Wipes the first picture, so that the centre would turn red only if the second one were
    // drawn.
    win::InvalidateRect(nullptr, nullptr, true);
    splash.SetSplashBitmap(&second);
    EXPECT_NE(ScreenPixel(splash, cx, cy), clRed);
}

TEST_F(SplashTest, TilesWithoutThePictureWhenSplashIsOff) {
    TSplashScreen splash(nullptr);
    splash.Splash = false;
    splash.Tile = true;
    TBitmap tile, picture;
    Picture(tile, 30, 30, clTeal);
    Picture(picture, 40, 20, clLime);
    splash.SetTileBitmap(&tile);
    splash.SetSplashBitmap(&picture);
    // Two opposite corners show that the tiles reach the screen's edges, and the centre that no
    // picture lies over them.
    EXPECT_EQ(ScreenPixel(splash, 0, 0), clTeal);
    EXPECT_EQ(ScreenPixel(splash, Screen().Width() - 1, Screen().Height() - 1), clTeal);
    EXPECT_EQ(ScreenPixel(splash, Screen().Width() / 2, Screen().Height() / 2), clTeal);

    // Removes the teal tiles of the first half, which would otherwise still be there for the
    // checks on noTile.
    win::InvalidateRect(nullptr, nullptr, true);
    TSplashScreen noTile(nullptr);
    noTile.Splash = false;
    noTile.Tile = true;
    noTile.SetSplashBitmap(&picture);
    EXPECT_NE(ScreenPixel(noTile, 0, 0), clTeal);
    EXPECT_NE(ScreenPixel(noTile, Screen().Width() / 2, Screen().Height() / 2), clLime);
}

TEST_F(SplashTest, APictureWiderThanTheScreenStartsOffItsLeftEdge) {
    TSplashScreen splash(nullptr);
    splash.SetDrawSplashFrame(true);
    splash.SetFrameWidth(3);
    TBitmap picture;
    // Centring puts the left edge at about -50, so some 50 columns are lost on each side and the
    // frame's sides fall off the screen. Both edge pixels then show the picture.
    Picture(picture, Screen().Width() + 100, 20, clLime);
    splash.SetSplashBitmap(&picture);
    int y = Screen().Height() / 2;
    EXPECT_EQ(ScreenPixel(splash, 0, y), clLime);
    EXPECT_EQ(ScreenPixel(splash, Screen().Width() - 1, y), clLime);
}

TEST_F(SplashTest, DestructionRepaintsTheWholeScreen) {
    int cx = Screen().Width() / 2, cy = Screen().Height() / 2;
    // A device context of its own lets the test read the screen after the splash screen and its
    // canvas are gone.
    win::HDC dc = win::CreateDC("DISPLAY");
    TCanvas watcher;
    watcher.SetHandle(dc);
    {
        TSplashScreen splash(nullptr);
        TBitmap picture;
        Picture(picture, 40, 20, clLime);
        splash.SetSplashBitmap(&picture);
        EXPECT_EQ(watcher.Pixel(cx, cy), clLime);
    }
    EXPECT_NE(watcher.Pixel(cx, cy), clLime);

    TSplashScreen keeps(nullptr);
    // With RepaintWindows off, this one is destroyed at the end of the test body; the repaint in
    // TearDown clears what it leaves.
    keeps.RepaintWindows = false;
    TBitmap picture;
    Picture(picture, 40, 20, clLime);
    keeps.SetSplashBitmap(&picture);
    win::DeleteDC(dc);
}

TEST_F(SplashTest, InTheDesignerNothingGoesToTheScreen) {
    DesigningOwner owner;
    auto* splash = new TSplashScreen(&owner);
    EXPECT_EQ(splash->ScreenDC(), nullptr);
    TBitmap picture;
    Picture(picture, 40, 20, clLime);
    splash->SetSplashBitmap(&picture);
    splash->SetDrawSplashFrame(true);
    TBitmap preview;
    splash->PaintTo(preview);
    // The 40 x 20 picture covers columns 80 to 119 and rows 50 to 69 of the control.
    EXPECT_EQ(preview.Canvas().Pixel(100, 60), clLime);  // centred in the 200 x 120 control
    EXPECT_EQ(preview.Canvas().Pixel(0, 0), clBlack);      // the dashed outline starts there
    SavePicture(preview, "SplashDesigner");

    win::HDC dc = win::CreateDC("DISPLAY");
    TCanvas watcher;
    watcher.SetHandle(dc);
    // A marker pixel: a repaint of the screen on destruction would wipe it out.
    watcher.SetPixel(3, 3, clRed);
    delete splash;
    EXPECT_EQ(watcher.Pixel(3, 3), clRed);  // no repaint of the screen
    win::DeleteDC(dc);
}

TEST_F(SplashTest, TheFirstPaintOfItsWindowHidesAndFreesTheControl) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* splash = new TSplashScreen(&form);
    splash->SetParent(&form);
    EXPECT_EQ(form.ComponentCount(), 1);
    // The paint message hides the control at once, but the control is freed only when messages are
    // processed. Visible can therefore still be asked here, while after ProcessMessages the
    // pointer is dead and only the form's counts are read.
    splash->Perform(WM_PAINT, 0, 0);
    EXPECT_FALSE(splash->Visible());
    win::ProcessMessages();
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_EQ(form.ControlCount(), 0);
}

}  // namespace
