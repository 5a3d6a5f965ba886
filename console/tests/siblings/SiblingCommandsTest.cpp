// The console's commands that hand over to the sibling libraries, against a
// stand-in library that records its calls (console/testing/FakeSibling.cpp).
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "console/tests/ConsoleTest.h"
#include "engine/testing/RadiusPacket.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/ProgramFolder.h"

namespace {

// The tests run offscreen on Qt's plain event dispatcher, as the program does
// without a screen; set before any Qt application exists.
const bool platformChosen = [] {
    // The last argument 0 keeps a value already in the environment, so a run started with
    // QT_QPA_PLATFORM=xcb still uses that platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_NO_GLIB", "1", 0);
    return true;
}();

// What the test runs while a library's window would be open.
std::function<void(const std::string&)> duringCall;

}  // namespace

// Found by the stand-in library in the program that loaded it.
extern "C" void FakeSiblingDuringCall(const char* exportName) {
    // Calling an empty std::function throws, and many tests set no hook, so the call is made only
    // when there is one.
    if (duringCall) duringCall(exportName);
}

namespace consoletest {
namespace {

using namespace std::string_literals;

// Tests choose which libraries exist by copying them into the program's folder before the command
// runs. The library and the test then trade text files there: results.txt sets what an export
// returns, calls.txt lists what was called.
class SiblingCommandsTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        ASSERT_TRUE(InOwnNetwork());
        setenv("FAKE_SIBLING_FOLDER", folder.c_str(), 1);
        WriteSetting("UDP", "UDPPort", std::to_string(FreeUdpPort()));
    }
    void TearDown() override {
        // The hooks capture locals of the test body by reference, and those are gone by now, so
        // the hook is dropped before the console is taken down. The environment variable stays
        // until that is done.
        duringCall = nullptr;
        ConsoleTest::TearDown();
        unsetenv("FAKE_SIBLING_FOLDER");
    }

    console::TMgrForm& window() { return *form; }
    // Runs what a menu item or button is bound to, as a click on it does
    // once the console is unlocked.
    template <class Control>
    void Press(Control* control) {
        control->OnClick(control);
    }
    void InstallLibrary(const std::string& name, const std::string& from = FAKE_SIBLING) {
        // copy_file throws if the target exists, so each name can be installed once per test.
        std::filesystem::copy_file(from, folder + name + ".so");
    }
    void InstallAllLibraries() {
        for (const char* name : {"Orbix16", "Pellan16", "Quaro16"}) InstallLibrary(name);
    }
    void SetResult(const std::string& exportName, int result) {
        // Appending lets a test set results for several exports, one line each, such as UseDLL=1.
        std::ofstream(folder + "results.txt", std::ios::app) << exportName << "=" << result << "\n";
    }
    std::vector<std::string> Calls() {
        // If no library was ever called there is no file; the first getline then fails and the
        // list is empty, which the tests expecting no calls rely on.
        std::ifstream in(folder + "calls.txt");
        std::vector<std::string> calls;
        for (std::string line; std::getline(in, line);) calls.push_back(line);
        return calls;
    }
    // The texts every editor of the user library is handed.
    std::string Paths() const { return " " + rtl::ProgramFileName() + " " + folder + "db"; }
    void AnswerBoxesWith(int answer) {
        // Has to be in place before the command that asks. Each box is recorded before the answer
        // goes back, so a test can check both its wording and how many came up.
        win::SetMessageBoxHandler([this, answer](win::HWND, const std::string& text, const std::string& caption,
                                                 win::UINT type) {
            boxes.push_back({text, caption, type});
            return answer;
        });
    }
};

TEST_F(SiblingCommandsTest, TheUserEditorGetsThePathsAndTheWholeServerPasswordThenGroupsAreRebuilt) {
    InstallLibrary("Quaro16");
    console::TMgrForm& window = Start();
    // Long enough that a cut anywhere on the way to the library would show in the recorded call.
    const std::string longPassword(255, 'p');
    window.RadAuthenticate->ServerPassword = longPassword;
    Press(window.UsersButton1);
    // Paths() starts with a space, so it follows the export name directly: with the folder /tmp/x/
    // the entry reads fake ShowUsers, the program's file name, /tmp/x/db and the password in
    // brackets.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"fake UseDLL", "fake ShowUsers" + Paths() + " [" + longPassword + "]",
                                                 "fake ExitDLL", "fake released"}));
    // The console logs the name ending in .dll, although the file that was installed and loaded
    // ends in .so.
    EXPECT_TRUE(HasLinesInOrder({"Debug: " + folder + "Quaro16.dll", "Rebuilding Attribute Group List...",
                                 "Finished rebuilding Attribute Group List."}));
    EXPECT_EQ(vcl::Screen().Cursor(), vcl::crDefault);
}

TEST_F(SiblingCommandsTest, UseDLLReturningOneStopsTheCommandAndTheLibraryIsReleased) {
    InstallLibrary("Quaro16");
    SetResult("UseDLL", 1);
    Start();
    Press(form->UserDatabase1);
    // After the refusal neither ShowUsers nor ExitDLL is called, yet the library is still
    // released.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"fake UseDLL", "fake released"}));
    EXPECT_TRUE(HasLine("Unable to load DLL"));
    EXPECT_FALSE(HasLine("Rebuilding Attribute Group List..."));
}

TEST_F(SiblingCommandsTest, AUserLibraryWithoutUseDLLStillShowsItsUsers) {
    InstallLibrary("Quaro16", FAKE_SIBLING_WITHOUT_USEDLL);
    Start();
    Press(form->NASList1);
    // A missing UseDLL is no refusal, unlike one that returns 1: the command goes on to the editor
    // and to ExitDLL. The brackets are empty because this test sets no server password.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"fake ShowUsers" + Paths() + " []", "fake ExitDLL", "fake released"}));
}

TEST_F(SiblingCommandsTest, AFailingEditorIsLoggedAndNothingIsRefreshed) {
    InstallLibrary("Quaro16");
    SetResult("EditAttributes", 2);
    Start();
    Press(form->AttButton);
    // A result of 2 from the editor itself also skips ExitDLL, so the release follows the failed
    // call directly.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"fake UseDLL", "fake EditAttributes" + Paths(), "fake released"}));
    EXPECT_TRUE(HasLine("Unable to load DLL"));
    EXPECT_FALSE(HasLine("Rebuilding Attribute Group List..."));
}

TEST_F(SiblingCommandsTest, TheAttributeEditorsChangesReachTheDictionary) {
    InstallLibrary("Quaro16");
    Start();
    duringCall = [this](const std::string& exportName) {
        // The hook is handed the name of the export being called. The test for EditAttributes
        // makes the new row arrive while the editor is open.
        if (exportName == "EditAttributes")
            AddRows("db", "ATTDB.DB", {{{"ATTID", int64_t{4000}}, {"ATTName", "Added-By-Editor"s},
                                        {"ATTEncoding", int64_t{1}}, {"ATTVendor", "77"s}, {"ATTType", "string"s}}});
    };
    Press(form->Vendors1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"fake UseDLL", "fake EditAttributes" + Paths(), "fake ExitDLL",
                                                 "fake released"}));
    // The row went into the table and not into the list in memory, so finding 4000 here proves
    // that the console read the dictionary again after the editor returned.
    EXPECT_NE(engine::FindAttDefByID(console::AttDefList.get(), 4000), nullptr);
    EXPECT_TRUE(HasLine("Finished rebuilding Attribute Group List."));
}

TEST_F(SiblingCommandsTest, WithoutTheLibraryTheEditorsStillRefreshAndRebuild) {
    // No library is installed. This differs from a UseDLL that returns 1, where the rebuild is
    // skipped: here it still has to finish.
    Start();
    Press(form->UserDatabase1);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(HasLine("Finished rebuilding Attribute Group List."));
}

// The test runs with a folder of libraries of every name on the library
// search path: a load by name through the system would find them.
TEST_F(SiblingCommandsTest, ALibraryPlantedOnTheSearchPathIsNeverLoaded) {
    // Proves that a load by plain name does find the planted library; without this the test could
    // pass merely because the search path was not set.
    void* planted = dlopen("Quaro16.dll", RTLD_NOW);
    ASSERT_NE(planted, nullptr) << "the planted folder " PLANTED_FOLDER " is not on the search path";
    dlclose(planted);
    // Loading and releasing the planted library may itself have written calls, so the list is
    // cleared before the commands are tried.
    std::filesystem::remove(folder + "calls.txt");
    Start();
    Press(window().UserDatabase1);
    Press(window().mnuImport);
    Press(window().LogFile1);
    Press(window().About1);
    Press(window().MsgButton);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(SiblingCommandsTest, ImportWithConversionErrorsShowsTheConversionLogAndListensAgain) {
    InstallLibrary("Quaro16");
    // A result of 5 means the conversion ran but had errors: ExitDLL is still called and the
    // conversion log is shown. With 3, in the next test, the command logs a load failure and
    // ExitDLL is left out.
    SetResult("ConvertUsers", 5);
    WriteFile("cvtlog.txt", "Line 3 not converted: a broken line\r\nLine 9 DEFAULT entry skipped\r\n");
    Start();
    window().RadAuthenticate->ServerPassword = "server-pw";
    // Starts as true, so the check below also fails if the hook never runs.
    bool runningDuringImport = true;
    duringCall = [&](const std::string&) { runningDuringImport = console::Running; };
    Press(window().ImportButton);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"fake UseDLL", "fake ConvertUsers" + Paths() + " [server-pw]",
                                                 "fake ExitDLL", "fake released"}));
    // The conversion log took the place of every line before it; the listener's
    // lines follow.
    const std::vector<std::string> lines = Lines();
    // Must be an ASSERT: the next check takes the first two lines by iterator, which is undefined
    // with fewer.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2),
              (std::vector<std::string>{"Line 3 not converted: a broken line", "Line 9 DEFAULT entry skipped"}));
    EXPECT_FALSE(HasLine("Errors During Conversion"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Authentication will be paused during this action!");
    EXPECT_EQ(boxes[0].type, win::MB_OK | win::MB_ICONINFORMATION);
    EXPECT_FALSE(runningDuringImport);
    EXPECT_TRUE(console::Running);
    EXPECT_EQ(window().Caption(), "Ostrel Radius Server:  ReActivated!");
}

TEST_F(SiblingCommandsTest, ImportReturningThreeIsLoggedAndTheListenerStartsAgain) {
    InstallLibrary("Quaro16");
    SetResult("ConvertUsers", 3);
    Start();
    Press(window().mnuImport);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"fake UseDLL", "fake ConvertUsers" + Paths() + " []", "fake released"}));
    EXPECT_TRUE(HasLine("Unable to load DLL"));
    EXPECT_FALSE(HasLine("Errors During Conversion"));
    EXPECT_TRUE(console::Running);
}

TEST_F(SiblingCommandsTest, DuringAnImportXtacacsRequestsAreTakenAndRadiusRequestsAreNot) {
    InstallLibrary("Quaro16");
    const uint16_t radiusPort = FreeUdpPort();
    // Replaces the port written by SetUp, because this test has to know the number to send to. It
    // must come before Start.
    WriteSetting("UDP", "UDPPort", std::to_string(radiusPort));
    Start();
    const int client = BindUdp(0);
    const radtest::Bytes request = radtest::TRequestBuilder(1, 7).AddText(1, "nobody").Build();
    bool xtacacsTaken = false;
    bool radiusTaken = false;
    duringCall = [&](const std::string&) {
        SendUdp(client, 49, request);
        SendUdp(client, radiusPort, request);
        // At most 100 rounds with 2 ms of sleep each, so about 200 ms of waiting per call before
        // giving up. ReplySockets is cleared before every round, so a value found after
        // ProcessMessages was set by a request handled in that round: Sockets2 for Xtacacs,
        // Sockets1 for RADIUS.
        for (int i = 0; i < 100 && !xtacacsTaken; ++i) {
            window().ReplySockets = nullptr;
            win::ProcessMessages();
            if (window().ReplySockets == window().Sockets2) xtacacsTaken = true;
            if (window().ReplySockets == window().Sockets1) radiusTaken = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    Press(window().mnuImport);
    CloseUdp(client);
    EXPECT_TRUE(xtacacsTaken);
    EXPECT_FALSE(radiusTaken);
}

TEST_F(SiblingCommandsTest, ViewingTheLogsPausesAuthenticationWhenTheOperatorSaysYes) {
    InstallLibrary("Pellan16");
    Start();
    AnswerBoxesWith(win::IDYES);
    bool runningWhileViewing = true;
    duringCall = [&](const std::string&) { runningWhileViewing = console::Running; };
    Press(window().LogButton);
    // An ASSERT, because boxes[0] is read next and does not exist if no box came up.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "It is recommended that Authentication be paused while\n\rviewing the logs on busy networks, "
              "Pause Authentication?");
    EXPECT_EQ(boxes[0].caption, "RADIUS Server");
    EXPECT_EQ(boxes[0].type, win::MB_YESNO);
    // The log viewer is called without UseDLL before it or ExitDLL after it, unlike the editors of
    // the user library.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"fake ShowLogForm" + Paths(), "fake released"}));
    EXPECT_FALSE(runningWhileViewing);
    EXPECT_TRUE(console::Running);
}

TEST_F(SiblingCommandsTest, ViewingTheLogsWithNoKeepsAuthenticationRunning) {
    InstallLibrary("Pellan16");
    Start();
    AnswerBoxesWith(win::IDNO);
    // Starts as false, the opposite of the test above, so again only a hook that really ran can
    // satisfy the check.
    bool runningWhileViewing = false;
    duringCall = [&](const std::string&) { runningWhileViewing = console::Running; };
    Press(window().LogFile1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(runningWhileViewing);
    EXPECT_TRUE(console::Running);
}

TEST_F(SiblingCommandsTest, ViewingTheLogsWhileStoppedAsksNothingAndStartsNothing) {
    InstallLibrary("Pellan16");
    Start();
    // The handler is called directly, so the pressed state that a real click would give the button
    // is set by hand first.
    window().StopAuthButton->SetDown(true);
    window().StopAuthButtonClick(window().StopAuthButton);
    ASSERT_FALSE(console::Running);
    Press(window().LogFile1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"fake ShowLogForm" + Paths(), "fake released"}));
    // Viewing may resume only what it paused itself; a server the operator had stopped has to stay
    // stopped.
    EXPECT_FALSE(console::Running);
}

TEST_F(SiblingCommandsTest, TheAcceptMessageEditorChangesTheMessageInPlace) {
    InstallAllLibraries();
    WriteFile("newmsg.txt", "Welcome back");
    Start();
    Press(window().AuthenticationAcceptMessage1);
    EXPECT_EQ(std::string(window().RadAuthenticate->AcceptMessage.data()), "Welcome back");
    ASSERT_EQ(Calls().size(), 2u);
    // The library is handed the message in force before the edit, and its answer replaces that
    // text in RadAuthenticate.
    EXPECT_EQ(Calls()[0], "fake GetNewMsg " + rtl::ProgramFileName() + " Welcome from Ostrel");
}

TEST_F(SiblingCommandsTest, TheAboutAndSupportBoxesComeFromTheDialogsLibrary) {
    InstallAllLibraries();
    Start();
    Press(window().About1);
    Press(window().HelpSupport);
    // Each command loads and releases the library on its own, hence a release after each box and
    // not one at the end.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"fake ShowAbout", "fake released", "fake ShowSupport",
                                                 "fake released"}));
}

// The libraries the build puts beside the program use the program's own
// layers: each loads into it with every export the console calls.
TEST_F(SiblingCommandsTest, TheBuiltLibrariesLoadIntoTheProgramWithTheirExports) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> libraries = {
        {"Quaro16", {"UseDLL", "ShowUsers", "EditAttributes", "ConvertUsers", "ExitDLL"}},
        {"Pellan16", {"ShowLogForm"}},
        {"Orbix16", {"ShowAbout", "ShowSupport", "GetNewMsg", "GetNewPassword"}},
    };
    for (const auto& [name, exports] : libraries) {
        const std::string file = std::string(SIBLINGS_FOLDER) + "/" + name + ".so";
        // RTLD_NOW resolves every function the library needs at load, so one the program lacks
        // fails here with the text of dlerror and not later at its first call. RTLD_LOCAL keeps
        // one library's symbols from serving another.
        void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        for (const std::string& exportName : exports) EXPECT_NE(dlsym(library, exportName.c_str()), nullptr) << exportName;
        dlclose(library);
    }
}

// The maintenance alarm fires while the user editor is open (its window runs
// the message loop) and holds the user and NAS tables: the daily run checks
// them as any other, listens again, and the editor's tables are open again.
TEST_F(SiblingCommandsTest, TheDailyRunWhileTheUserEditorIsOpenChecksCleanAndListensAgain) {
    InstallLibrary("Quaro16");
    console::TMgrForm& window = Start();
    ASSERT_TRUE(console::Running);
    bool editorTablesOpenAfter = false;
    duringCall = [&](const std::string& exportName) {
        // The other exports may reach the hook too; returning early keeps the alarm scenario to
        // the time the editor is open.
        if (exportName != "ShowUsers") return;
        std::vector<std::unique_ptr<db::TTable>> editorTables;
        for (const char* name : {"LOGONAME.DB", "NAS.DB", "ATTUSEDB.DB"}) {
            editorTables.push_back(std::make_unique<db::TTable>(nullptr));
            editorTables.back()->SetDatabaseName(folder + "db");
            editorTables.back()->SetTableName(name);
            editorTables.back()->Open();
        }
        // The clock is set to 2:26:30, before the alarm is enabled for 2:27, so the alarm falls
        // due while the clock is moved on and not at the moment it is switched on.
        rtl::SetNow(rtl::EncodeDate(2027, 3, 10) + rtl::EncodeTime(2, 26, 30, 0));
        window.Alarm1->SetHour(2);
        window.Alarm1->SetMinute(27);
        window.Alarm1->SetAlarmEnabled(true);
        rtl::AdvanceClock(59999);
        // Runs the daily check inside the library's call, as the editor's own message loop would,
        // with the three tables still held open.
        win::ProcessMessages();
        rtl::UseSystemClock();
        // Set to true only here, so a hook that never ran leaves it false; after that a single
        // table found closed turns it false again.
        editorTablesOpenAfter = true;
        for (const auto& table : editorTables) editorTablesOpenAfter &= table->Active();
    };
    Press(window.UsersButton1);
    EXPECT_FALSE(HasLine("Table is in use: " + folder + "db/LOGONAME.DB"));
    EXPECT_TRUE(HasLinesInOrder({"Integrity checks complete.  Data Verified!", "Authentication Active",
                                 "ReActivating Authentication"}));
    EXPECT_TRUE(console::Running);
    // Running is only the console's own flag, so the listeners are checked as well.
    EXPECT_TRUE(BothListenersListening());
    EXPECT_TRUE(editorTablesOpenAfter);
}

}  // namespace
}  // namespace consoletest
