// Database maintenance in the running window: the integrity check on table
// files damaged on purpose, the emptying period, the daily run at the alarm
// and the log transfer.
#include <filesystem>
#include <functional>

#include "console/Statunit.h"
#include "console/tests/ConsoleTest.h"
#include "console/tests/DialogDriver.h"
#include "platform/rtl/DateTime.h"
#include "platform/tutility/testing/Damage.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/Windows.h"
#include "platform/win/testing/TestApplication.h"

namespace consoletest {
namespace {

namespace fs = std::filesystem;
using tutilitytest::FileBytes;
using tutilitytest::OverwritePage;
using tutilitytest::TreePages;
using tutilitytest::WriteFileBytes;

constexpr int kRequests = 3000;
constexpr int kUsers = 400;
constexpr int64_t kAlarmTick = 59999;

// Draws a window's client area with a title bar of its caption onto `target` at (x, y).
void DrawWindowOnto(vcl::TBitmap& target, vcl::TForm& window, int x, int y) {
    constexpr int kTitleHeight = 20;
    vcl::TBitmap client;
    window.PaintTo(client);
    vcl::TCanvas& canvas = target.Canvas();
    canvas.Brush().Color = vcl::clNavy;
    canvas.FillRect({x, y, x + client.Width(), y + kTitleHeight});
    canvas.Font().Color = vcl::clWhite;
    canvas.TextOut(x + 6, y + 3, window.Caption());
    canvas.Draw(x, y + kTitleHeight, client);
    canvas.Brush().Color = vcl::clBlack;
    canvas.FrameRect({x, y, x + client.Width(), y + kTitleHeight + client.Height()});
}

class MaintenanceTest : public ConsoleTest {
protected:
    void TearDown() override {
        ConsoleTest::TearDown();
        rtl::UseSystemClock();
    }

    std::string DbPath(const std::string& file) { return folder + "db/" + file; }

    // Request rows first..last in a request log of "db" or "db/logdb".
    void AddRequests(const std::string& dbFolder, int first, int last, int minute = 0) {
        std::vector<Row> rows;
        for (int id = first; id <= last; ++id)
            rows.push_back({{"Time", rtl::DateTimeToIso(rtl::EncodeDate(2027, 3, 1) + rtl::EncodeTime(1, minute, 0, 0))},
                            {"UserName", "user" + std::to_string(id)},
                            {"IPAddr", "10.0.0.1"},
                            {"RequestID", int64_t{id}}});
        AddRows(dbFolder, "REQLOG.DB", rows);
    }
    void AddUsers() {
        std::vector<Row> rows;
        for (int i = 0; i < kUsers; ++i) rows.push_back({{"LOGONNAME", "operator-" + std::to_string(1000 + i)}});
        AddRows("db", "LOGONAME.DB", rows);
    }

    // Arms the alarm at 02:27 and lets the clock reach it on `day` of March.
    void FireAlarm(int day = 10) {
        rtl::SetNow(rtl::EncodeDate(2027, 3, day) + rtl::EncodeTime(2, 26, 30, 0));
        form->Alarm1->SetAlarmEnabled(false);
        form->Alarm1->SetHour(2);
        form->Alarm1->SetMinute(27);
        form->Alarm1->SetAlarmEnabled(true);
        rtl::AdvanceClock(kAlarmTick);
        win::ProcessMessages();
    }
    int CountLines(const std::string& line) {
        std::vector<std::string> lines = Lines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    bool HasLineStartingWith(const std::string& start) {
        for (const std::string& line : Lines())
            if (line.rfind(start, 0) == 0) return true;
        return false;
    }
    bool AllWorkingTablesActive(bool active) {
        for (db::TTable* table : {form->MUserTBL, form->MUseAttTBL, form->MAttTBL, form->NASTBL, form->ATKTLB,
                                  form->AllAtkTBL, form->MErrDefTBL, form->MErrUseTBL, form->MChalTBL, form->MRespTBL,
                                  form->MReqTBL, form->MACCTBL, form->MGrpAttTBL})
            if (table->Active() != active) return false;
        return true;
    }
};

TEST_F(MaintenanceTest, TwoDamagedTablesWithAGoodOneBetweenAreRebuiltWhileEveryTableStaysClosed) {
    ASSERT_TRUE(InOwnNetwork());
    AddUsers();
    AddRequests("db", 1, kRequests);
    const std::string users = DbPath("LOGONAME.DB"), nas = DbPath("NAS.DB"), requests = DbPath("REQLOG.DB");
    console::TMgrForm& window = Start();
    ASSERT_TRUE(console::Running);
    // Damaged while the server runs, between two uses of the files.
    window.CloseTables();
    OverwritePage(users, TreePages(users, "sqlite_autoindex_LOGONAME_1", "leaf")[0]);
    OverwritePage(requests, TreePages(requests, "REQLOG", "leaf")[3]);
    const std::string damagedUsers = FileBytes(users);
    bool closedAtEveryStep = true;
    window.VerifyDlg1->OnShow = [&](rtl::TObject*) { closedAtEveryStep &= AllWorkingTablesActive(false); };
    bool pictured = false;
    // The box of the table in hand with the progress window over the log,
    // once the rebuild is moving rows, for a person to look at.
    std::function<void()> takePicture = [&] {
        if (window.RebuildDlg1->Percent() < 40) {
            wintest::RunSoon(takePicture);
            return;
        }
        pictured = true;
        vcl::TBitmap picture;
        window.PaintTo(picture);
        DrawWindowOnto(picture, *window.RebuildDlg1, 235, 268);
        fs::create_directories("pictures");
        picture.SaveToFile("pictures/maintenance_check.png");
        EXPECT_TRUE(window.GroupBoxViewInfo->Visible());
        EXPECT_EQ(window.GroupBoxViewInfo->Caption(), users);
        EXPECT_EQ(window.Caption(), "Checking Database Integrity, Please Wait...");
        EXPECT_EQ(window.LabelNumFields->Caption(), "1");
        EXPECT_EQ(window.LabelNumRecs->Caption(), std::to_string(kUsers));
        EXPECT_EQ(window.LabelRecSize->Caption(), "128");
        EXPECT_EQ(window.LabelPasswordTF->Caption(), "False");
    };
    window.RebuildDlg1->OnShow = [&](rtl::TObject*) {
        closedAtEveryStep &= AllWorkingTablesActive(false);
        if (!pictured) wintest::RunSoon(takePicture);
    };
    window.VerifyDatabaseIntegrity1->SetEnabled(true);   // as the server password unlocks it
    window.VerifyDatabaseIntegrity1->Click();

    EXPECT_TRUE(pictured);
    EXPECT_TRUE(closedAtEveryStep);
    EXPECT_TRUE(HasLinesInOrder({"Performing Database Integrity Checks...",
                                 "Error In" + users + ", Attempting to Correct...", "Table" + users + ", Restored!",
                                 "Table: " + nas + " is good!", "Error In" + requests + ", Attempting to Correct...",
                                 "Table" + requests + ", Restored!", "Integrity checks complete.  Data Verified!",
                                 "Authentication Active"}));
    EXPECT_TRUE(AllWorkingTablesActive(true));
    EXPECT_TRUE(console::Running);
    EXPECT_EQ(window.Caption(), "Ostrel Radius Server:  ReActivated!");
    EXPECT_FALSE(window.GroupBoxViewInfo->Visible());
    EXPECT_FALSE(window.VerifyDlg1->Visible());
    EXPECT_EQ(vcl::Screen().Cursor(), vcl::crDefault);
    // The rebuilt tables as the server reads them: every user, the requests
    // off the damaged page lost and the rest kept.
    EXPECT_EQ(window.MUserTBL->RecordCount(), kUsers);
    window.MUserTBL->First();
    EXPECT_EQ(window.MUserTBL->FieldByName("LOGONNAME").AsString(), "operator-1000");
    const int kept = window.MReqTBL->RecordCount();
    EXPECT_LT(kept, kRequests);
    EXPECT_GT(kept, kRequests - 200);
    window.MReqTBL->Last();
    EXPECT_EQ(window.MReqTBL->FieldByName("RequestID").AsInteger(), kRequests);
    EXPECT_EQ(FileBytes(DbPath("errordb/LOGONAME.DB")), damagedUsers);
    EXPECT_TRUE(fs::exists(DbPath("errordb/REQLOG.DB")));
    EXPECT_TRUE(fs::exists(DbPath("errordb/ErrInfo.DB")));
}

TEST_F(MaintenanceTest, EachDamageGivesItsLinesAndItsOutcome) {
    ASSERT_TRUE(InOwnNetwork());
    AddUsers();
    AddRequests("db", 1, kRequests);
    const std::string users = DbPath("LOGONAME.DB"), requests = DbPath("REQLOG.DB");
    const std::string usersRef = DbPath("emptydb/LOGONAME.DB"), requestsRef = DbPath("emptydb/REQLOG.DB");
    const std::string soundUsers = FileBytes(users), soundRequests = FileBytes(requests);
    const std::string soundUsersRef = FileBytes(usersRef), soundRequestsRef = FileBytes(requestsRef);
    auto damageRows = [&] { OverwritePage(requests, TreePages(requests, "REQLOG", "leaf")[3]); };
    const std::string start = "Error In" + requests + ", Attempting to Correct...";
    const std::vector<std::string> failed = {"Integrity checks complete.", "Errors were detected.",
                                             "Errors Encountered during Integrity check.",
                                             "Authentication is InActive."};
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::vector<std::string> lines;
        bool passes;
    };
    const Case cases[] = {
        {"rows damaged, no reference",
         [&] {
             damageRows();
             fs::remove(requestsRef);
         },
         {start, "Reference table does not exist: " + requestsRef, "Will attempt to rebuild without it.",
          "Unable to rebuild table without a good reference table.", "Table: " + requests,
          "Is bad, restore from back up."},
         false},
        {"cut after the schema page, good reference", [&] { fs::resize_file(requests, tutilitytest::kPageSize); },
         {start, "Table in bad shape, restore from backups!", "Authentication InActive"}, false},
        {"rows damaged, corrupt reference",
         [&] {
             damageRows();
             WriteFileBytes(requestsRef, std::string(8192, 'x'));
         },
         {start, "The reference table is probably corrupt.  Restore from floppy.", "Attempting to rebuild without it...",
          "Error too high, reference tabled needed, unable to rebuild."},
         false},
        {"index damaged, reference with its index overwritten",
         [&] {
             OverwritePage(users, TreePages(users, "sqlite_autoindex_LOGONAME_1", "leaf")[0]);
             OverwritePage(usersRef, TreePages(usersRef, "sqlite_autoindex_LOGONAME_1", "leaf")[0]);
         },
         {"Error In" + users + ", Attempting to Correct...",
          "The reference table is probably corrupt.  Restore from floppy.", "Attempting to rebuild without it...",
          "Table" + users + ", Restored!", "Integrity checks complete.  Data Verified!"},
         true},
        {"no table file", [&] { WriteFileBytes(requests, std::string(8192, 'x')); },
         {"File is not a table (file is not a database): " + requests}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(users, soundUsers);
        WriteFileBytes(requests, soundRequests);
        WriteFileBytes(usersRef, soundUsersRef);
        WriteFileBytes(requestsRef, soundRequestsRef);
        console::TMgrForm& window = Start();
        ASSERT_TRUE(console::Running);
        window.CloseTables();
        c.damage();
        window.VerifyDatabaseIntegrity1Click(&window);
        std::vector<std::string> expected = c.lines;
        if (!c.passes) expected.insert(expected.end(), failed.begin(), failed.end());
        EXPECT_TRUE(HasLinesInOrder(expected));
        EXPECT_EQ(console::Running, c.passes);
        if (c.passes) {
            EXPECT_EQ(window.MUserTBL->RecordCount(), kUsers);
        }
        Stop();
    }
}

TEST_F(MaintenanceTest, TheLongTermLogsAreEmptiedOnlyWhenMoreThanThePeriodHasPassed) {
    struct Case {
        int daysAgo;
        bool emptied;
    };
    for (const Case c : {Case{7, false}, Case{8, true}}) {
        SCOPED_TRACE(c.daysAgo);
        AddRequests("db/logdb", 900 + c.daysAgo, 900 + c.daysAgo);
        const rtl::TDateTime today = rtl::EncodeDate(2027, 3, 10);
        WriteSetting("MISC", "EmptyPeriod", "7");
        WriteSetting("MISC", "LastEmptyTime", rtl::DateToStr(today - c.daysAgo));
        Start();
        FireAlarm(10);
        EXPECT_TRUE(HasLine("Performing Database Integrity Checks..."));
        EXPECT_EQ(HasLine("Emptying Long Term Request Log"), c.emptied);
        EXPECT_EQ(HasLineStartingWith("Authentication Paused, Emptying Long Term Logs at: "), c.emptied);
        EXPECT_TRUE(HasLine("Transferring Request Log to Long Term Request Log"));
        EXPECT_EQ(ReadSetting("MISC", "LastEmptyTime"), rtl::DateToStr(c.emptied ? today : today - c.daysAgo));
        Stop();
        EXPECT_EQ(RowCount("db/logdb", "REQLOG.DB"), c.emptied ? 0 : 1);
    }
}

TEST_F(MaintenanceTest, ALastEmptyingDateThatIsNoDateEndsTheRunBeforeTheEmptyingAndTheTransfer) {
    WriteSetting("MISC", "LastEmptyTime", "yesterday");
    console::TMgrForm& window = Start();
    FireAlarm(10);
    EXPECT_TRUE(HasLine("Integrity checks complete.  Data Verified!"));
    EXPECT_FALSE(HasLineStartingWith("Authentication Paused, Emptying Long Term Logs at: "));
    EXPECT_FALSE(HasLineStartingWith("Authentication Paused, Transferring Logs at: "));
    EXPECT_EQ(ReadSetting("MISC", "LastEmptyTime"), "yesterday");
    // The conversion error went to the exception logger, and the alarm stays unarmed.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("'yesterday' is not a valid date"), std::string::npos);
    for (int tick = 0; tick < 1440; ++tick) {
        rtl::AdvanceClock(kAlarmTick);
        win::ProcessMessages();
    }
    EXPECT_EQ(CountLines("Performing Database Integrity Checks..."), 1);
    EXPECT_TRUE(window.Alarm1->AlarmEnabled());
}

TEST_F(MaintenanceTest, ADailyRunWhileTheOperatorStoppedAuthenticationLeavesItStoppedAndRunsAgainNextDay) {
    ASSERT_TRUE(InOwnNetwork());
    AddRequests("db", 1, 3);
    console::TMgrForm& window = Start();
    window.StopAuthButton->SetDown(true);
    window.StopAuthButtonClick(&window);
    ASSERT_FALSE(console::Running);
    FireAlarm(10);
    EXPECT_TRUE(HasLinesInOrder({"Integrity checks complete.  Data Verified!", "Authentication Active",
                                 "Transferring Accept Log to Long Term Accept Log", "ReActivating Authentication"}));
    EXPECT_FALSE(console::Running);
    EXPECT_TRUE(window.StopAuthButton->Down());
    EXPECT_EQ(RowCount("db/logdb", "REQLOG.DB"), 3);
    // Armed again: the same minute of the next day runs it once more.
    for (int tick = 0; tick < 1440 && CountLines("Performing Database Integrity Checks...") < 2; ++tick) {
        rtl::AdvanceClock(kAlarmTick);
        win::ProcessMessages();
    }
    EXPECT_EQ(CountLines("Performing Database Integrity Checks..."), 2);
    int hour = 0, minute = 0, second = 0, msec = 0;
    rtl::DecodeTime(rtl::Now(), hour, minute, second, msec);
    EXPECT_EQ(hour * 60 + minute, 2 * 60 + 27);
}

// The tables hold secrets: a tree left with everyone's modes by an earlier
// version is made private when the program starts, before it opens a table.
TEST_F(MaintenanceTest, AStartMakesATreeMadeBeforeReadableByItsOwnerOnly) {
    const auto everyonesFolder = static_cast<fs::perms>(0755), everyonesFile = static_cast<fs::perms>(0644);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder + "db"))
        fs::permissions(entry.path(), entry.is_directory() ? everyonesFolder : everyonesFile);
    fs::permissions(folder + "db", everyonesFolder);
    Start();
    for (const std::string& path : {DbPath(""), DbPath("errordb"), DbPath("logdb")})
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask, fs::perms::owner_all) << path;
    for (const std::string& path : {DbPath("NAS.DB"), DbPath("ATTUSEDB.DB"), DbPath("emptydb/NAS.DB")})
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write)
            << path;
}

// The status page holds the request and attack logs through its own tables;
// the daily run, fired while the page is open (as an attack alarm leaves it),
// checks them as any other, resumes both listeners and leaves the page showing
// the request log as the transfer left it.
TEST_F(MaintenanceTest, TheDailyRunWithTheStatusPageOpenChecksCleanAndListensAgain) {
    ASSERT_TRUE(InOwnNetwork());
    AddRequests("db", 1, 30);
    console::TMgrForm& window = Start();
    ASSERT_TRUE(console::Running);
    bool pageShownAgain = false;
    int shownRequests = -1;
    DialogDriver driver;
    driver.Then([&] {
        if (console::StatusFrm == nullptr || !console::StatusFrm->Modal()) return false;
        console::TStatusFrm& page = *console::StatusFrm;
        EXPECT_EQ(page.Table1->RecordCount(), 11);
        FireAlarm(10);
        rtl::UseSystemClock();
        pageShownAgain = page.Table1->Active() && page.ATKTBL->Active();
        if (page.Table1->Active()) shownRequests = page.Table1->RecordCount();
        page.OKBtn->Click();
        return true;
    });
    window.StatPage1Click(window.StatPage1);
    win::ProcessMessages();
    EXPECT_TRUE(driver.Done());
    EXPECT_FALSE(HasLineStartingWith("Table is in use"));
    EXPECT_TRUE(HasLinesInOrder({"Integrity checks complete.  Data Verified!", "Authentication Active",
                                 "Transferring Request Log to Long Term Request Log", "ReActivating Authentication"}));
    EXPECT_TRUE(console::Running);
    EXPECT_TRUE(BothListenersListening());
    EXPECT_TRUE(pageShownAgain);
    EXPECT_EQ(shownRequests, 0);
    EXPECT_EQ(RowCount("db/logdb", "REQLOG.DB"), 30);
}

// A failed restart of the RADIUS listener on a new port leaves the XTACACS
// listener open with Running clear: a pause closes it all the same, so that
// no request is answered while the tables are checked.
TEST_F(MaintenanceTest, APauseClosesBothListenersAlsoWhenOnlyTheXtacacsOneIsListening) {
    ASSERT_TRUE(InOwnNetwork());
    console::TMgrForm& window = Start();
    ASSERT_TRUE(console::Running);
    window.Sockets1->CancelListen();
    console::Running = false;
    bool xtacacsClosed = false;
    window.VerifyDlg1->OnShow = [&](rtl::TObject*) {
        const int fd = BindUdp(49);
        xtacacsClosed = fd >= 0;
        CloseUdp(fd);
    };
    window.VerifyDatabaseIntegrity1Click(&window);
    EXPECT_TRUE(xtacacsClosed);
    EXPECT_TRUE(HasLine("Integrity checks complete.  Data Verified!"));
    EXPECT_FALSE(console::Running);
    const int fd = BindUdp(49);
    EXPECT_GE(fd, 0);
    CloseUdp(fd);
}

TEST_F(MaintenanceTest, ADailyRunWithAFailingCheckStillEmptiesAndTransfersAndLeavesAuthenticationPaused) {
    ASSERT_TRUE(InOwnNetwork());
    AddRequests("db/logdb", 900, 900);
    AddRequests("db", 1, 4);
    WriteSetting("MISC", "LastEmptyTime", rtl::DateToStr(rtl::EncodeDate(2027, 3, 2)));
    WriteFileBytes(DbPath("userdtl.db"), std::string(8192, 'x'));
    Start();
    ASSERT_TRUE(console::Running);
    FireAlarm(10);
    EXPECT_TRUE(HasLinesInOrder({"File is not a table (file is not a database): " + DbPath("userdtl.db"),
                                 "Errors Encountered during Integrity check.", "Authentication is InActive.",
                                 "Emptying Long Term Error Log", "Emptying Long Term Accept Log", "Done Emptying Logs",
                                 "Transferring Error Log to Long Term Error Log", "ReActivating Authentication"}));
    EXPECT_FALSE(console::Running);
    EXPECT_EQ(form->MReqTBL->RecordCount(), 0);
    Stop();
    EXPECT_EQ(RowCount("db/logdb", "REQLOG.DB"), 4);
}

TEST_F(MaintenanceTest, TheTransferKeepsEveryRowOfBothRunsAlsoRowsStillPending) {
    ASSERT_TRUE(InOwnNetwork());
    AddRequests("db", 1, 100);
    console::TMgrForm& window = Start();
    // Rows posted through another table object on the file: their batch is
    // still open, so they are pending when the transfer starts.
    auto postPending = [&](int first, int last, int minute) {
        auto table = std::make_unique<db::TTable>(nullptr);
        table->SetDatabaseName(folder + "db");
        table->SetTableName("REQLOG.DB");
        table->Open();
        for (int id = first; id <= last; ++id) {
            table->Append();
            table->FieldByName("Time").SetAsDateTime(rtl::EncodeDate(2027, 3, 2) + rtl::EncodeTime(3, minute, 0, 0));
            table->FieldByName("RequestID").SetAsInteger(id);
            table->FieldByName("UserName").SetAsString("pending" + std::to_string(id));
            table->Post();
        }
        return table;
    };
    auto pending = postPending(101, 110, 0);
    ASSERT_TRUE(fs::exists(DbPath("REQLOG.DB-pending")));
    window.TransferLogs();
    EXPECT_TRUE(HasLinesInOrder({"Transferring Error Log to Long Term Error Log",
                                 "Transferring Challenge Log to Long Term Challenge Log",
                                 "Transferring Response Log to Long Term Response Log",
                                 "Transferring Request Log to Long Term Request Log",
                                 "Transferring Accept Log to Long Term Accept Log", "ReActivating Authentication"}));
    EXPECT_TRUE(console::Running);
    EXPECT_EQ(window.MReqTBL->RecordCount(), 0);
    pending->ReleaseFile();

    // The second run: the counter started again, at other times.
    pending = postPending(1, 20, 30);
    window.TransferLogs();
    EXPECT_EQ(window.MReqTBL->RecordCount(), 0);
    pending->ReleaseFile();
    Stop();
    EXPECT_EQ(RowCount("db/logdb", "REQLOG.DB"), 110 + 20);
    EXPECT_FALSE(fs::exists(DbPath("REQLOG.DB-pending")));
    // Nothing comes back into the emptied log at the next start.
    Start();
    EXPECT_EQ(form->MReqTBL->RecordCount(), 0);
}

}  // namespace
}  // namespace consoletest
