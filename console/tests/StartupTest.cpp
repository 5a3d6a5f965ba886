#include "console/tests/ConsoleTest.h"
#include "platform/win/testing/TestApplication.h"

namespace consoletest {
namespace {

using namespace std::string_literals;

TEST_F(ConsoleTest, StartUpOpensTheTablesStartsBothListenersAndResumesTheCounter) {
    ASSERT_TRUE(InOwnNetwork());
    console::TMgrForm& window = Start();
    EXPECT_EQ(Lines().at(0).rfind("Setting Number of File Handles: ", 0), 0u);
    EXPECT_TRUE(HasLinesInOrder({"It is recommended that database integrity checks be performed",
                                 "at startup.  To perform these checks now, enter password and",
                                 "then choose \"File|Verify Database Integrity\" from main menu.",
                                 "Setting Up RADIUS UDP Port", "Setting Up XTACACS UDP Port"}));
    EXPECT_FALSE(HasLine("Error Initializing Databases, unable to start Authentication."));
    EXPECT_TRUE(console::Running);
    EXPECT_EQ(window.Caption(), "Ostrel Radius Server:  ReActivated!");
    EXPECT_EQ(window.Sockets1->Port(), "1645");
    EXPECT_EQ(window.Sockets2->Port(), "49");
    EXPECT_TRUE(window.Visible());
    EXPECT_TRUE(window.MReqTBL->Active() && window.MGrpAttTBL->Active());
    EXPECT_FALSE(window.RadAuthenticate->Debugging);
    EXPECT_EQ(window.AppDir, folder);
    EXPECT_EQ(vcl::Application().HelpFile(), folder + "ostrad10.hlp");
    EXPECT_EQ(window.RadAuthenticate->DebugLines, &window.Memo1->Lines());
    EXPECT_EQ(vcl::Screen().Cursor(), vcl::crDefault);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ConsoleTest, AMissingTableLeavesTheProgramRunningWithoutListeningAndSaysSo) {
    std::filesystem::remove(folder + "db/ATKLOG.DB");
    console::TMgrForm& window = Start();
    EXPECT_TRUE(HasLinesInOrder({"then choose \"File|Verify Database Integrity\" from main menu.",
                                 "Error Initializing Databases, unable to start Authentication.",
                                 "If you are unable to resolve this conflict, contact", "Technical support."}));
    EXPECT_FALSE(HasLine("Setting Up RADIUS UDP Port"));
    EXPECT_FALSE(console::Running);
    EXPECT_EQ(window.Sockets1->ListenSocket(), transport::kNoSocket);
    // The tables before the missing one opened and stay open.
    EXPECT_TRUE(window.NASTBL->Active());
    EXPECT_FALSE(window.AllAtkTBL->Active());
    EXPECT_TRUE(window.Visible());
}

TEST_F(ConsoleTest, SettingsOfTheFileReachTheProcessorAndTheListeners) {
    WriteSetting("UDP", "UDPPort", "1812");
    WriteSetting("UDP", "PacketLength", "70000");  // the low 16 bits: 4464
    WriteSetting("ATTACK", "Threshold", "5");
    WriteSetting("ATTACK", "Check Period", "12");
    WriteSetting("MISC", "LocalLogging", "0");
    WriteSetting("MISC", "AlarmType", "259");  // the low 8 bits: 3
    console::TMgrForm& window = Start();
    EXPECT_EQ(window.Sockets1->Port(), "1812");
    EXPECT_EQ(window.GoAuthButton->Hint(), "Restart Radius Authentication on Port 1812");
    EXPECT_EQ(window.StopAuthButton->Hint(), "Stop Radius Authentication on Port 1812");
    EXPECT_EQ(console::PacketLength, 4464);
    EXPECT_EQ(window.RadAuthenticate->AttackThreshold, 5);
    EXPECT_EQ(window.RadAuthenticate->AttackCheckTime, 12);
    EXPECT_FALSE(window.RadAuthenticate->LocalLogging);
    EXPECT_EQ(console::AlarmType, 3);
    EXPECT_EQ(window.Sockets1->Protocol(), 17);
    EXPECT_EQ(window.Sockets2->SocketType(), 2);
    EXPECT_TRUE(console::Running || !InOwnNetwork());
}

TEST_F(ConsoleTest, TheAcceptMessageComesFromItsFile) {
    struct Case {
        const char* name;
        std::string file;  // "" with missing: no file
        bool missing;
        std::string expected;
    };
    const std::string longLine(300, 'x');
    const Case cases[] = {
        {"two lines", "Hello\r\nWorld\r\n", false, "Hello\r\nWorld"},
        {"empty", "", false, "Welcome from Ostrel"},
        {"missing", "", true, "Welcome from Ostrel"},
        {"over 254", std::string(250, 'a') + "\r\nbcdefgh\r\n", false, std::string(250, 'a') + "\r\nbc"},
        {"one long line", longLine + "\r\n", false, std::string(254, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder + "AMSG.TXT");
        if (!c.missing) WriteFile("AMSG.TXT", c.file);
        console::TMgrForm& window = Start();
        EXPECT_EQ(window.RadAuthenticate->AcceptMessageText(), c.expected);
        EXPECT_EQ(window.RadAuthenticate->AcceptMessage[engine::kAcceptMessageSize - 1], '\0');
        Stop();
    }
}

TEST_F(ConsoleTest, TheFirstRunAddsTheOrganisationGroupOnceAfterTheLastOne) {
    AddRows("db", "userdtl.db",
            {{{"USERGROUPID", int64_t{3}}, {"CONTACTNAME", "Ann"s}, {"COMPANY", "Zeta"s}},
             {{"USERGROUPID", int64_t{7}}, {"CONTACTNAME", "Bob"s}, {"COMPANY", "Acme"s}}});
    WriteSetting("ORGANIZATION", "NAME", "Example Corp");
    WriteSetting("ORGANIZATION", "CONTACT", "Jo Admin");
    Start();
    Stop();
    EXPECT_EQ(ReadSetting("MISC", "FIRSTTIME"), "0");
    db::TTable table(nullptr);
    table.SetDatabaseName(folder + "db");
    table.SetTableName("userdtl.db");
    table.Open();
    ASSERT_EQ(table.RecordCount(), 3);
    ASSERT_TRUE(table.FindKey({int64_t{8}}));
    EXPECT_EQ(table.FieldByName("CONTACTNAME").AsString(), "Jo Admin");
    EXPECT_EQ(table.FieldByName("COMPANY").AsString(), "Example Corp");
    table.ReleaseFile();

    // Set back by hand: the group is found by contact and company, nothing is added.
    WriteSetting("MISC", "FIRSTTIME", "1");
    Start();
    Stop();
    EXPECT_EQ(RowCount("db", "userdtl.db"), 3);
    EXPECT_EQ(ReadSetting("MISC", "FIRSTTIME"), "0");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ConsoleTest, AFailedFirstRunSaysSoAndRunsAgainAtTheNextStart) {
    std::filesystem::remove(folder + "db/userdtl.db");
    Start();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error Initializing RADIUS Server.");
    EXPECT_EQ(boxes[0].caption, "RADIUS Server");
    EXPECT_EQ(boxes[0].type, win::MB_OK | win::MB_ICONINFORMATION);
    EXPECT_EQ(ReadSetting("MISC", "FIRSTTIME"), "<none>");
}

// The counter never goes back, whichever log carries the largest number: a
// crash on a full disk can leave the request log behind the others.
TEST_F(ConsoleTest, TheRequestCounterResumesAboveEveryNumberAlreadyLogged) {
    // A row of the log `table` with request number `id` and the values it requires.
    auto logRow = [](const std::string& table, int64_t id) -> Row {
        const db::TValue time = "2027-01-01 10:00:00.000"s;
        if (table == "REQLOG.DB") return {{"Time", time}, {"RequestID", id}, {"UserName", "u"s}};
        if (table == "ERRUSE2.DB") return {{"ErrorID", int64_t{1001}}, {"RequestID", id}, {"Time", time}};
        if (table == "CHALLOG2.DB") return {{"TimeSent", time}, {"RequestID", id}};
        if (table == "RESPLOG.DB") return {{"TimeRecv", time}, {"RequestID", id}};
        return {{"TimeSent", time}, {"RequestID", id}, {"Type", "Access Accept"s}};
    };
    const char* const logs[] = {"ERRUSE2.DB", "CHALLOG2.DB", "RESPLOG.DB", "REQLOG.DB", "ACCLOG.DB"};
    struct Logged {
        const char* dbFolder;
        const char* table;
        std::vector<int64_t> ids;
    };
    struct Case {
        const char* name;
        std::vector<Logged> logged;
        const char* lastID;
        int32_t expected;
    };
    const Case cases[] = {
        {"short-term above LastID", {{"db", "REQLOG.DB", {100, 500}}}, "450", 500},
        {"LastID above the log", {{"db", "REQLOG.DB", {100, 500}}}, "600", 600},
        {"empty logs", {}, "450", 450},
        {"long-term above both", {{"db/logdb", "REQLOG.DB", {700, 900}}}, "450", 900},
        {"short-term above long-term", {{"db", "REQLOG.DB", {950}}, {"db/logdb", "REQLOG.DB", {700, 900}}}, "450", 950},
        {"accept log above the request log", {{"db", "REQLOG.DB", {500}}, {"db", "ACCLOG.DB", {480, 620}}}, "450", 620},
        {"error log above the request log", {{"db", "REQLOG.DB", {500}}, {"db", "ERRUSE2.DB", {640}}}, "450", 640},
        {"challenge log", {{"db", "CHALLOG2.DB", {660}}}, "450", 660},
        {"response log", {{"db", "RESPLOG.DB", {670}}}, "450", 670},
        {"long-term accept log", {{"db", "REQLOG.DB", {950}}, {"db/logdb", "ACCLOG.DB", {990}}}, "450", 990},
        {"long-term error log", {{"db/logdb", "ERRUSE2.DB", {995}}}, "450", 995},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* dbFolder : {"db", "db/logdb"}) {
            for (const char* log : logs) {
                db::TTable table(nullptr);
                table.SetDatabaseName(folder + dbFolder);
                table.SetTableName(log);
                table.EmptyTable();
                table.ReleaseFile();
            }
        }
        for (const Logged& logged : c.logged) {
            std::vector<Row> rows;
            for (int64_t id : logged.ids) rows.push_back(logRow(logged.table, id));
            AddRows(logged.dbFolder, logged.table, rows);
        }
        WriteSetting("MISC", "LastID", c.lastID);
        console::TMgrForm& window = Start();
        EXPECT_EQ(window.RadAuthenticate->RequestID, c.expected);
        for (db::TTable* longTerm : {window.BKUPErrUseTBL, window.BKUPChallogTBL, window.BKUPRespLogTBL,
                                     window.BKUPReqLogTBL, window.BKUPAccLogTBL})
            EXPECT_FALSE(longTerm->Active());
        Stop();
    }
}

// What opening a log found in its pending-rows files, and could not mend,
// reaches the log window once: for the working logs and the long-term ones.
TEST_F(ConsoleTest, PendingRowsFilesThatCannotBePutBackAreToldInTheLogWindow) {
    const std::vector<std::string> damaged = {"db/ACCLOG.DB-pending", "db/logdb/ERRUSE2.DB-pending"};
    for (const std::string& file : damaged) WriteFile(file, "not a pending-rows file");
    Start();
    std::vector<std::string> lines = Lines();
    for (const std::string& file : damaged) {
        const std::string told = "The pending rows in " + folder + file + " are damaged";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.rfind(told, 0) == 0; }),
                  1)
            << file;
    }
}

TEST_F(ConsoleTest, AnUnreadableLongTermLogIsReportedAndTheCounterStaysAsTheShortTermLogLeftIt) {
    AddRows("db", "REQLOG.DB", {{{"Time", "2027-01-01 10:00:00.000"s}, {"RequestID", int64_t{500}}}});
    std::filesystem::remove(folder + "db/logdb/REQLOG.DB");
    console::TMgrForm& window = Start();
    EXPECT_EQ(window.RadAuthenticate->RequestID, 500);
    std::vector<std::string> lines = Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("Error: ", 0) == 0; }),
              1);
    EXPECT_TRUE(console::Running || !InOwnNetwork());
}

TEST_F(ConsoleTest, TheStoredServerPasswordIsPutInForceWithoutAsking) {
    install::TInstallationValues installation = install::ReadInstallationFile(folder);
    struct Case {
        const char* name;
        std::string record;  // "" for none
        std::string expected;
    };
    const Case cases[] = {
        {"no record: the default, the empty password", "", ""},
        {"a short password", install::PasswordRecordOf(installation.PasswordRecordKey, "abc"), "abc"},
        {"the first 8 characters", install::PasswordRecordOf(installation.PasswordRecordKey, "abcdefghijkl"),
         "abcdefgh"},
        {"the empty password's record", install::PasswordRecordOf(installation.PasswordRecordKey, ""), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rtl::TIniFile settings(folder + "Radius.ini");
        if (c.record.empty()) settings.DeleteKey("TIMESTAMP", "INTERNATIONAL");
        else settings.WriteString("TIMESTAMP", "INTERNATIONAL", c.record);
        console::TMgrForm& window = Start();
        EXPECT_EQ(window.RadAuthenticate->ServerPassword, c.expected);
        Stop();
    }
}

}  // namespace
}  // namespace consoletest

namespace consoletest {
namespace {

bool IsDark(vcl::TColor color) {
    vcl::TColor rgb = vcl::ColorToRGB(color);
    return vcl::GetRValue(rgb) + vcl::GetGValue(rgb) + vcl::GetBValue(rgb) < 3 * 0x50;
}

// Writes pictures/mainwindow.png in the build tree, for a person to look at.
TEST_F(ConsoleTest, TheMainWindowRendersWithItsMenuToolBarLogAndStatusBar) {
    console::TMgrForm& window = Start();
    // The status bar's texts come with its first timer tick.
    ASSERT_TRUE(wintest::RunUntil([&] { return !window.EStatusBar1->TimeSection->Caption().empty(); }));
    vcl::TBitmap picture;
    window.PaintTo(picture);
    const int menuBar = window.MenuBarHeight();
    EXPECT_GT(menuBar, 0);
    EXPECT_EQ(picture.Width(), 591);
    EXPECT_EQ(picture.Height(), menuBar + 377);
    std::filesystem::create_directories("pictures");
    picture.SaveToFile("pictures/mainwindow.png");
    EXPECT_EQ(window.Panel1->Height(), 35);
    EXPECT_EQ(window.EStatusBar1->Top(), 377 - 20);
    EXPECT_EQ(window.Memo1->Top(), 35);
    EXPECT_EQ(window.Memo1->Height(), 377 - 35 - 20);

    // The log's lines are drawn: dark pixels on the rows of the first lines.
    auto darkPixels = [&](int top, int bottom, int left, int right) {
        int dark = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (IsDark(picture.Canvas().Pixel(x, y))) ++dark;
        return dark;
    };
    const int memoTop = menuBar + 35;
    EXPECT_GT(darkPixels(memoTop, memoTop + 60, 0, 300), 100);
    // So are the captions of the tool bar and the status bar's time.
    EXPECT_GT(darkPixels(menuBar, memoTop, 0, 591), 50);
    EXPECT_GT(darkPixels(menuBar + 377 - 20, menuBar + 377, 400, 591), 20);
}

}  // namespace
}  // namespace consoletest
