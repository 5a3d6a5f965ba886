#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>

#include "console/Statunit.h"
#include "console/tests/ConsoleTest.h"
#include "console/tests/DialogDriver.h"
#include "platform/rtl/DateTime.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/testing/Captions.h"
#include "platform/win/Attention.h"
#include "platform/win/testing/TestApplication.h"

namespace consoletest {
namespace {

using namespace std::string_literals;

using LogRow = std::vector<std::pair<std::string, db::TValue>>;

LogRow Request(int32_t id, const std::string& user, const std::string& address, int64_t port) {
    return {{"Time", "2027-01-01 10:00:00.000"s}, {"Port", port}, {"IPAddr", address}, {"UserName", user},
            {"RequestID", int64_t{id}}};
}

class StatusPageTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        previousAttention_ = win::SetAttentionHandlers(
            {[this](win::UINT type) { beeps.push_back(type); }, [this](win::HWND, bool) { ++flashes; }});
    }
    void TearDown() override {
        // A page released at OK goes with the messages still queued.
        win::ProcessMessages();
        if (console::StatusFrm != nullptr) console::StatusFrm->Free();
        console::StatusFrm = nullptr;
        console::AttackActive = false;
        console::AlarmType = 0;
        rtl::UseSystemClock();
        win::SetAttentionHandlers(previousAttention_);
        ConsoleTest::TearDown();
    }
    // A page made as the menu makes it, but not shown, so that a test can look at it.
    console::TStatusFrm& MakePage() {
        console::StatusFrm = new console::TStatusFrm(&vcl::Application());
        return *console::StatusFrm;
    }
    std::vector<int32_t> ShownRequestIDs(console::TStatusFrm& page) {
        std::vector<int32_t> ids;
        db::TTable& table = *page.Table1;
        for (table.First(); !table.Eof(); table.Next()) ids.push_back(table.FieldByName("RequestID").AsInteger());
        return ids;
    }
    // Lets 600 ms of the clock pass and the page's timer tick (the clock
    // stays fixed until UseSystemClock).
    void OneBlink() {
        rtl::AdvanceClock(600);
        wintest::RunUntil([] { return false; }, 30);
    }

    std::vector<win::UINT> beeps;
    int flashes = 0;

private:
    win::AttentionHandlers previousAttention_;
};

TEST_F(StatusPageTest, ThePageShowsTheLastElevenRequestNumbers) {
    struct Case {
        const char* what;
        std::vector<int32_t> logged;
        std::vector<int32_t> shown;
    };
    const int32_t lowest = std::numeric_limits<int32_t>::min();
    const Case cases[] = {
        {"an empty log", {}, {}},
        {"a log up to 5", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
        {"a log up to 20", {3, 8, 9, 10, 11, 15, 20}, {10, 11, 15, 20}},
        {"the lowest numbers", {lowest + 9}, {lowest + 9}},
    };
    ASSERT_TRUE(InOwnNetwork());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        std::vector<LogRow> rows;
        for (int32_t id : c.logged) rows.push_back(Request(id, "alice", "10.0.0.1", 1645));
        AddRows("db", "REQLOG.DB", rows);
        Start();
        console::TStatusFrm& page = MakePage();
        EXPECT_EQ(ShownRequestIDs(page), c.shown);
    }
}

TEST_F(StatusPageTest, ALastNumberTooLowForTheRangeIsReportedAndThePageStillMade) {
    ASSERT_TRUE(InOwnNetwork());
    AddRows("db", "REQLOG.DB", {Request(std::numeric_limits<int32_t>::min() + 5, "alice", "10.0.0.1", 1645)});
    Start();
    console::TStatusFrm& page = MakePage();
    // The exception logger's box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Integer overflow.");
    EXPECT_EQ(console::StatusFrm, &page);
    EXPECT_EQ(page.DOSLabel->Caption(), "DOS Version:");
}

TEST_F(StatusPageTest, TheLightsShowRunningAndAPendingAlarmWhichBlinksByTheAlarmType) {
    ASSERT_TRUE(InOwnNetwork());
    console::TMgrForm& w = Start();
    struct Case {
        uint8_t alarmType;
        size_t beepsPerTick;
        int flashesPerTick;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 0, 1}, Case{3, 1, 1}, Case{7, 0, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.alarmType));
        console::AlarmType = c.alarmType;
        console::AttackActive = true;
        beeps.clear();
        flashes = 0;
        bool lit[3] = {};
        DialogDriver driver;
        driver.Then([&] {
            if (console::StatusFrm == nullptr || !console::StatusFrm->Modal()) return false;
            console::TStatusFrm& page = *console::StatusFrm;
            EXPECT_TRUE(page.ActiveLED->Checked());
            EXPECT_TRUE(page.Timer1->Enabled());
            lit[0] = page.AttackLED->Checked();
            OneBlink();
            lit[1] = page.AttackLED->Checked();
            OneBlink();
            lit[2] = page.AttackLED->Checked();
            // The driver's own timer runs on the clock as it goes.
            rtl::UseSystemClock();
            page.OKBtn->Click();
            return true;
        });
        w.StatPage1Click(w.StatPage1);
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(lit[0]);
        EXPECT_FALSE(lit[1]);
        EXPECT_TRUE(lit[2]);
        EXPECT_EQ(beeps, std::vector<win::UINT>(2 * c.beepsPerTick, win::MB_ICONEXCLAMATION));
        EXPECT_EQ(flashes, 2 * c.flashesPerTick);
        // OK ends the episode; the page goes.
        EXPECT_FALSE(console::AttackActive);
        EXPECT_EQ(console::StatusFrm, nullptr);
    }
}

TEST_F(StatusPageTest, MovingTheMouseStopsTheBlinkingButOnlyOkEndsTheEpisode) {
    ASSERT_TRUE(InOwnNetwork());
    Start();
    console::AttackActive = true;
    console::AlarmType = 1;
    console::TStatusFrm& page = MakePage();
    ASSERT_TRUE(page.Timer1->Enabled());
    page.ListBox1->Perform(win::WM_MOUSEMOVE, 0, win::MAKELPARAM(3, 3));
    EXPECT_FALSE(page.Timer1->Enabled());
    const bool litAfter = page.AttackLED->Checked();
    OneBlink();
    EXPECT_EQ(page.AttackLED->Checked(), litAfter);
    EXPECT_TRUE(beeps.empty());
    EXPECT_TRUE(console::AttackActive);
    page.Timer1->SetEnabled(true);
    page.Perform(win::WM_MOUSEMOVE, 0, win::MAKELPARAM(300, 300));
    EXPECT_FALSE(page.Timer1->Enabled());
    page.OKBtn->Click();
    EXPECT_FALSE(console::AttackActive);
    EXPECT_EQ(page.ModalResult(), vcl::mrOk);
}

TEST_F(StatusPageTest, GrowingThePageMovesTheButtonsAndStretchesTheFrameAndTheGrid) {
    ASSERT_TRUE(InOwnNetwork());
    Start();
    console::TStatusFrm& page = MakePage();
    page.SetHeight(400);
    EXPECT_EQ(page.OKBtn->Top(), 339);
    EXPECT_EQ(page.HelpBtn->Top(), 339);
    EXPECT_EQ(page.DBGrid1->Height(), 147);
    EXPECT_EQ(page.Bevel1->Height(), 326);
    page.SetHeight(300);
    EXPECT_EQ(page.OKBtn->Top(), 339);
    EXPECT_EQ(page.DBGrid1->Height(), 147);
}

TEST_F(StatusPageTest, HelpOpensTopic18AndThePlaceIsKeptUnderKey4) {
    ASSERT_TRUE(InOwnNetwork());
    Start();
    int topic = 0;
    vcl::Application().OnHelp = [&](const std::string&, int context) { topic = context; };
    console::TStatusFrm& page = MakePage();
    page.HelpBtn->Click();
    vcl::Application().OnHelp = nullptr;
    EXPECT_EQ(topic, 18);
    page.SetBounds(40, 50, 349, 360);
    page.Free();
    console::StatusFrm = nullptr;
    rtl::TIniFile positions(folder + "frmpos.ini");
    EXPECT_EQ(positions.ReadInteger("LEFT", "4", 0), 40);
    EXPECT_EQ(positions.ReadInteger("TOP", "4", 0), 50);
    EXPECT_EQ(positions.ReadInteger("HEIGHT", "4", 0), 360);
}

// A port above 32767 is logged as the signed 16-bit number it is on the wire
// (40001 as -25535) and shown so, minus sign and all.
TEST_F(StatusPageTest, TheGridShowsEveryColumnAndTheTimeAndTheSignedPortWhole) {
    ASSERT_TRUE(InOwnNetwork());
    std::vector<LogRow> rows;
    for (int32_t id = 1; id <= 11; ++id) {
        LogRow row = Request(id, "mallory", "10.6.6.6", id == 11 ? -25535 : 1645);
        row[0].second = "2027-01-01 18:22:32.000"s;
        rows.push_back(row);
    }
    AddRows("db", "REQLOG.DB", rows);
    Start();
    console::TStatusFrm& page = MakePage();
    vcl::TDBGrid& grid = *page.DBGrid1;
    grid.SetRow(10);
    std::map<std::string, std::pair<vcl::TRect, std::string>> cells;  // by field, of the grid's last row
    grid.OnDrawDataCell = [&](rtl::TObject* sender, const vcl::TRect& rect, db::TField* field, vcl::TGridDrawState state) {
        cells[field->FieldName()] = {rect, field->AsString()};
        page.DBGrid1DrawDataCell(sender, rect, field, state);
    };
    vcl::TBitmap picture;
    grid.PaintTo(picture);
    ASSERT_EQ(cells.size(), 5u);
    EXPECT_EQ(cells["Time"].second, "1/1/27 6:22:32 PM");
    EXPECT_EQ(cells["Port"].second, "-25535");
    vcl::TCanvas measure;
    measure.SetFont(grid.Font());
    for (const char* field : {"UserName", "Time", "Port", "RequestID"}) {
        const auto& [rect, text] = cells[field];
        EXPECT_LE(rect.Right, grid.Width() - 2) << field;
        EXPECT_GE(rect.Width(), measure.TextWidth(text) + 2) << field << " " << text;
    }
}

TEST_F(StatusPageTest, EveryCaptionOfThePageShowsWhole) {
    ASSERT_TRUE(InOwnNetwork());
    Start();
    EXPECT_EQ(vcltest::CutCaptions(MakePage()), std::vector<std::string>{});
}

bool IsRed(vcl::TColor color) {
    const vcl::TColor rgb = vcl::ColorToRGB(color);
    return vcl::GetRValue(rgb) > 180 && vcl::GetGValue(rgb) < 80 && vcl::GetBValue(rgb) < 80;
}

bool IsDark(vcl::TColor color) {
    const vcl::TColor rgb = vcl::ColorToRGB(color);
    return vcl::GetRValue(rgb) + vcl::GetGValue(rgb) + vcl::GetBValue(rgb) < 3 * 0x50;
}

// Writes pictures/statuspage-lit.png and -unlit.png in the build tree, for a
// person to look at.
TEST_F(StatusPageTest, ThePageRendersItsLightsMetersListAndTheRequestsOfAttackSourcesInRed) {
    ASSERT_TRUE(InOwnNetwork());
    AddRows("db", "REQLOG.DB",
            {Request(1, "alice", "10.0.0.1", 1645), Request(2, "mallory", "10.6.6.6", 1645),
             Request(3, "mallory", "10.6.6.6", 1812), Request(4, "bob", "10.0.0.2", 1645)});
    AddRows("db", "ATKLOG.DB",
            {{{"AttackID", int64_t{1}}, {"UserName", "mallory"s}, {"Port", int64_t{1645}}, {"IPAddr", "10.6.6.6"s}}});
    console::TMgrForm& w = Start();
    w.RadAuthenticate->BlockedIPList.Add("10.6.6.6");
    console::AttackActive = true;
    DialogDriver driver;
    std::filesystem::create_directories("pictures");
    std::vector<int> redRows, darkRows;  // pixel rows of the grid with red and black text
    int redColumnsSeen = 0;
    int rowHeight = 0;  // about the height of a grid row
    driver.Then([&] {
        if (console::StatusFrm == nullptr || !console::StatusFrm->Modal()) return false;
        console::TStatusFrm& page = *console::StatusFrm;
        EXPECT_EQ(page.Caption(), "Ostrel RADIUS Status Page");
        EXPECT_EQ(page.FormStyle(), vcl::fsStayOnTop);
        EXPECT_EQ(page.ListBox1->Items().Count(), 1);
        EXPECT_NE(page.WinLabel->Caption().find("Windows Version: "), std::string::npos);
        vcl::TBitmap lit;
        page.PaintTo(lit);
        lit.SaveToFile("pictures/statuspage-lit.png");
        page.Timer1Timer(page.Timer1);
        vcl::TBitmap unlit;
        page.PaintTo(unlit);
        unlit.SaveToFile("pictures/statuspage-unlit.png");
        // The grid's rows: red text only on the row of mallory at 1645, in
        // every column; black text on the rows above and below it.
        vcl::TBitmap grid;
        page.DBGrid1->PaintTo(grid);
        rowHeight = (page.DBGrid1->Height() - 4) / (page.DBGrid1->VisibleRowCount() + 1);
        for (int y = 0; y < grid.Height(); ++y) {
            int red = 0, dark = 0;
            for (int x = 14; x < grid.Width() - 20; ++x) {
                if (IsRed(grid.Canvas().Pixel(x, y))) ++red;
                else if (IsDark(grid.Canvas().Pixel(x, y))) ++dark;
            }
            if (red > 0) redRows.push_back(y);
            if (dark > 0) darkRows.push_back(y);
            if (red > 0) redColumnsSeen = std::max(redColumnsSeen, red);
        }
        page.OKBtn->Click();
        return true;
    });
    w.StatPage1Click(w.ViewButton);
    EXPECT_TRUE(driver.Done());
    ASSERT_FALSE(redRows.empty());
    EXPECT_LT(redRows.back() - redRows.front(), rowHeight);
    EXPECT_GT(redColumnsSeen, 40);
    EXPECT_TRUE(std::any_of(darkRows.begin(), darkRows.end(), [&](int y) { return y > redRows.back() + 2; }));
    EXPECT_TRUE(std::any_of(darkRows.begin(), darkRows.end(),
                            [&](int y) { return y < redRows.front() - 2 && y > redRows.front() - rowHeight; }));
}

}  // namespace
}  // namespace consoletest
