// The log viewer's rows: each log with its request's user and address,
// filtered by user, address and time, short and long term.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/testing/EngineRig.h"
#include "platform/rtl/DateParse.h"
#include "platform/vcl/Graphics.h"
#include "siblings/Pellan16/LogViewer.h"

namespace {

using namespace pellan;

class LogViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::Application();
        AddRequest(rig.DbFolder, 1, "2027-01-05 09:00:00.000", "alice", "10.0.0.1");
        AddRequest(rig.DbFolder, 2, "2027-01-05 10:30:00.000", "bob", "10.0.0.2");
        AddRequest(rig.DbFolder, 3, "2027-01-06 08:15:00.000", "Alice", "192.168.7.9");
        AddRequest(rig.DbFolder + "/logdb", 1, "2026-12-24 18:00:00.000", "carol", "10.9.9.9");
        Append(rig.DbFolder, "ERRUSE2.DB", {{"ErrorID", int64_t{1001}}, {"ErrorStr", std::string("Password was wrong, Try again.")},
                                            {"RequestID", int64_t{2}}, {"Time", std::string("2027-01-05 10:30:00.100")}});
        Append(rig.DbFolder, "CHALLOG2.DB", {{"TimeSent", std::string("2027-01-05 09:00:00.200")},
                                             {"Challenge", std::string("12345678")}, {"ExpResponse", std::string("secret-answer")},
                                             {"State", std::string("17")}, {"RequestID", int64_t{1}}});
    }

    using Row = std::vector<std::pair<std::string, db::TValue>>;
    void Append(const std::string& folder, const std::string& tableName, const Row& row) {
        db::TTable table(nullptr);
        table.SetDatabaseName(folder);
        table.SetTableName(tableName);
        table.Open();
        table.Append();
        for (const auto& [field, value] : row) table.FieldByName(field).SetValue(value);
        table.Post();
        table.Close();
    }
    void AddRequest(const std::string& folder, int id, const std::string& time, const std::string& user,
                    const std::string& address) {
        Append(folder, "REQLOG.DB", {{"Time", time}, {"Port", int64_t{1645}}, {"IPAddr", address},
                                     {"UserName", user}, {"RequestID", int64_t{id}}});
    }
    TLogPage Read(TLogKind kind, TLogTerm term, const TLogFilter& filter = {}) {
        return ReadLog(rig.DbFolder, kind, term, filter, 100);
    }

    radtest::TEngineRig rig;
};

TEST_F(LogViewerTest, EachLogShowsItsRowsWithTheirRequestsUserAndAddress) {
    TLogPage requests = Read(TLogKind::Requests, TLogTerm::ShortTerm);
    EXPECT_EQ(requests.Heading, "Time | User | Address | RequestID | Port");
    ASSERT_EQ(requests.Lines.size(), 3u);
    EXPECT_EQ(requests.Lines[0], "2027-01-05 09:00:00 | alice | 10.0.0.1 | 1 | 1645");
    EXPECT_EQ(Read(TLogKind::Errors, TLogTerm::ShortTerm).Lines,
              (std::vector<std::string>{"2027-01-05 10:30:00 | bob | 10.0.0.2 | 2 | 1001 | Password was wrong, Try again."}));
    // The expected response of a challenge is never shown.
    const TLogPage challenges = Read(TLogKind::Challenges, TLogTerm::ShortTerm);
    ASSERT_EQ(challenges.Lines.size(), 1u);
    EXPECT_EQ(challenges.Lines[0].find("secret-answer"), std::string::npos);
    EXPECT_EQ(Read(TLogKind::Requests, TLogTerm::LongTerm).Lines,
              (std::vector<std::string>{"2026-12-24 18:00:00 | carol | 10.9.9.9 | 1 | 1645"}));
    EXPECT_TRUE(Read(TLogKind::Accepts, TLogTerm::LongTerm).Lines.empty());
}

TEST_F(LogViewerTest, RowsAreFilteredByUserAddressAndTime) {
    struct Case {
        TLogFilter filter;
        int rows;
    };
    const std::vector<Case> cases = {
        {{"ALICE", "", std::nullopt, std::nullopt}, 2},
        {{"ali", "192.168", std::nullopt, std::nullopt}, 1},
        {{"", "10.0.0", std::nullopt, std::nullopt}, 2},
        {{"", "", FilterTime("2027-01-05 10:00:00.000"), std::nullopt}, 2},
        {{"", "", FilterTime("1/5/27"), FilterTime("1/5/27 11:59:59 PM")}, 2},
        {{"nobody", "", std::nullopt, std::nullopt}, 0},
    };
    for (const Case& c : cases) {
        const TLogPage page = Read(TLogKind::Requests, TLogTerm::ShortTerm, c.filter);
        EXPECT_EQ(page.Matching, c.rows) << c.filter.User << "/" << c.filter.Address;
        EXPECT_EQ(static_cast<int>(page.Lines.size()), c.rows);
    }
    EXPECT_EQ(Read(TLogKind::Errors, TLogTerm::ShortTerm, {"alice", "", std::nullopt, std::nullopt}).Matching, 0);
    EXPECT_THROW(FilterTime("yesterday"), rtl::EConvertError);
}

TEST_F(LogViewerTest, ALongTermRowBelongsToTheLastRequestOfItsNumberLoggedBeforeIt) {
    // The counter came round: number 7 was carol's accepted request, then mallory's rejected one.
    const std::string longTerm = rig.DbFolder + "/logdb";
    AddRequest(longTerm, 7, "2026-12-20 08:00:00.000", "carol", "10.0.0.7");
    Append(longTerm, "ACCLOG.DB", {{"TimeSent", std::string("2026-12-20 08:00:00.000")}, {"RequestID", int64_t{7}},
                                   {"Type", std::string("Access Accept")}});
    AddRequest(longTerm, 7, "2026-12-30 09:00:00.000", "mallory", "10.6.6.6");
    Append(longTerm, "ERRUSE2.DB", {{"ErrorID", int64_t{1001}}, {"ErrorStr", std::string("Password was wrong, Try again.")},
                                    {"RequestID", int64_t{7}}, {"Time", std::string("2026-12-30 09:00:00.020")}});
    // A row older than every request of its number has no request to show.
    Append(longTerm, "ACCLOG.DB", {{"TimeSent", std::string("2026-12-01 12:00:00.000")}, {"RequestID", int64_t{7}},
                                   {"Type", std::string("Access Accept")}});

    EXPECT_EQ(Read(TLogKind::Accepts, TLogTerm::LongTerm).Lines,
              (std::vector<std::string>{"2026-12-01 12:00:00 |  |  | 7 | Access Accept",
                                        "2026-12-20 08:00:00 | carol | 10.0.0.7 | 7 | Access Accept"}));
    EXPECT_EQ(Read(TLogKind::Accepts, TLogTerm::LongTerm, {"mallory", "", std::nullopt, std::nullopt}).Matching, 0);
    EXPECT_EQ(Read(TLogKind::Errors, TLogTerm::LongTerm, {"", "10.6.6.6", std::nullopt, std::nullopt}).Lines,
              (std::vector<std::string>{"2026-12-30 09:00:00 | mallory | 10.6.6.6 | 7 | 1001 | Password was wrong, Try again."}));
    EXPECT_EQ(Read(TLogKind::Requests, TLogTerm::LongTerm, {"mallory", "", std::nullopt, std::nullopt}).Matching, 1);
}

TEST_F(LogViewerTest, AUserNameWithALineBreakShowsAsOneRow) {
    AddRequest(rig.DbFolder, 4, "2027-01-07 07:00:00.000", "eve\r\n2027-01-07 07:00:01 | root\xE2\x80\xA8", "10.0.0.4");
    EXPECT_EQ(Read(TLogKind::Requests, TLogTerm::ShortTerm, {"eve", "", std::nullopt, std::nullopt}).Lines,
              (std::vector<std::string>{"2027-01-07 07:00:00 | eve??2027-01-07 07:00:01 | root? | 10.0.0.4 | 4 | 1645"}));
}

TEST_F(LogViewerTest, TheWindowShowsTheChosenLogAndSaysWhatItCannotRead) {
    TLogViewerForm form(nullptr, rig.DbFolder);
    EXPECT_EQ(form.LogMemo->Lines().Count(), 3);
    EXPECT_EQ(form.StatusLabel->Caption(), "3 rows");
    form.UserEdit->SetText("alice");
    form.ApplyButton->Click();
    EXPECT_EQ(form.LogMemo->Lines().Count(), 2);
    vcl::TBitmap picture;
    form.PaintTo(picture);
    std::filesystem::create_directories("pictures");
    picture.SaveToFile("pictures/log_viewer.png");
    form.FromEdit->SetText("tomorrow");
    form.ApplyButton->Click();
    EXPECT_NE(form.StatusLabel->Caption().find("tomorrow"), std::string::npos) << form.StatusLabel->Caption();
}

}  // namespace
