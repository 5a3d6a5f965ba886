// Attack counting: every request that ends in an engine error is recorded
// against its source (last user name, source port, source address), and at
// most once per check period the source of the current error has its events
// counted against the threshold. The same evaluation purges the events older
// than one period and the sources left without events.
#include <cmath>
#include <set>

#include "engine/AddressText.h"
#include "engine/Authcomp.h"
#include "platform/db/DBTables.h"

namespace engine {
namespace {

constexpr int64_t kMSecsPerMinute = 60000;

// Milliseconds from `earlier` to `later`, rounded, so that "exactly one
// period later" compares equal whatever the rounding of the day fractions.
int64_t MillisecondsBetween(rtl::TDateTime earlier, rtl::TDateTime later) {
    return std::llround((later - earlier) * rtl::MSecsPerDay);
}

// Selects the index `name` unless it is selected already: a switch makes the
// cursor anew and reads the current row again.
void UseIndex(db::TTable& table, const std::string& name) {
    if (table.IndexName() != name || !table.IndexFieldNames().empty()) table.SetIndexName(name);
}

// The AttackID of the current source, adding its ATKLOG.DB row when it is new.
// The new row stays the current row of AttackDB. Returns 0 when no number is
// left for a new source.
int32_t FindOrAddAttackSource(db::TTable& attacks, const std::string& user, uint16_t port,
                                     const std::string& address) {
    const int16_t storedPort = static_cast<int16_t>(port);
    UseIndex(attacks, "AttackIndex");
    attacks.SetKey();
    attacks.FieldByName("UserName").SetAsString(user);
    attacks.FieldByName("Port").SetAsInteger(storedPort);
    attacks.FieldByName("IPAddr").SetAsString(address);
    if (attacks.GotoKey()) return attacks.FieldByName("AttackID").AsInteger();

    UseIndex(attacks, "");
    attacks.Last();
    int32_t attackID = 1;
    if (!attacks.Eof() || !attacks.Bof()) {
        int32_t highest = attacks.FieldByName("AttackID").AsInteger();
        if (highest == INT32_MAX) return 0;
        attackID = highest + 1;
    }
    attacks.Insert();
    attacks.FieldByName("AttackID").SetAsInteger(attackID);
    attacks.FieldByName("UserName").SetAsString(user);
    attacks.FieldByName("Port").SetAsInteger(storedPort);
    attacks.FieldByName("IPAddr").SetAsString(address);
    attacks.Post();
    return attackID;
}

void RecordAttackEvent(db::TTable& events, int32_t requestID, int16_t errorCode,
                              int32_t attackID, rtl::TDateTime now) {
    events.Insert();
    events.FieldByName("RequestID").SetAsInteger(requestID);
    events.FieldByName("ErrorID").SetAsInteger(errorCode);
    // Both columns take the whole moment: the date column keeps its day, the
    // time column its time of day.
    events.FieldByName("LogDate").SetAsDateTime(now);
    events.FieldByName("LogTime").SetAsDateTime(now);
    events.FieldByName("AttackID").SetAsInteger(attackID);
    events.Post();
}

// Empties the query and gives it a new statement.
void SetStatement(db::TQuery& query, const std::string& text) {
    query.Close();
    query.SQL().Clear();
    query.SQL().Add(text);
}

// The recorded events of one source. Counted by its AttackID, so the count
// does not depend on how the console linked the two tables.
int CountAttackEvents(db::TQuery& query, int32_t attackID) {
    SetStatement(query, "Select AttackID From AllAtkLG Where AttackID = :theID");
    query.ParamByName("theID").SetAsInteger(attackID);
    query.Open();
    int count = query.RecordCount();
    query.Close();
    return count;
}

// Removes every event of an earlier day and today's events older than one
// period (none just after midnight, when the period reaches back past 00:00),
// then every source without events.
void PurgeAttackEvents(db::TQuery& query, db::TTable& attacks, rtl::TDateTime now,
                              uint16_t periodMinutes) {
    const rtl::TDateTime today = std::floor(now);
    SetStatement(query, "Delete From AllAtkLG Where LogDate < :theDate");
    query.ParamByName("theDate").SetAsDate(today);
    query.ExecSQL();

    const rtl::TDateTime cutoff =
        (now - today) - static_cast<double>(periodMinutes * kMSecsPerMinute) / rtl::MSecsPerDay;
    if (cutoff >= 0) {
        SetStatement(query, "Delete From AllAtkLG Where LogTime <= :theTime");
        query.ParamByName("theTime").SetAsTime(cutoff);
        query.ExecSQL();
    }

    SetStatement(query, "Select Distinct AttackID From AllAtkLG");
    query.Open();
    std::set<int32_t> withEvents;
    for (query.First(); !query.Eof(); query.Next())
        withEvents.insert(query.FieldByName("AttackID").AsInteger());
    query.Close();

    UseIndex(attacks, "");
    attacks.First();
    while (!attacks.Eof()) {
        if (withEvents.count(attacks.FieldByName("AttackID").AsInteger()) == 0)
            attacks.Delete();
        else
            attacks.Next();
    }
    UseIndex(attacks, "AttackIndex");
}

}  // namespace

bool TRad_AUTH_REQ::CheckAttack(int16_t ErrorCode) {
    bool result = false;
    if (AttackThreshold == 0 || AttackCheckTime == 0) return result;
    if (AttackDB == nullptr || AllAtkDB == nullptr) return result;

    db::TQuery query(nullptr);
    try {
        const rtl::TDateTime now = rtl::Now();
        int32_t attackID =
            FindOrAddAttackSource(*AttackDB, LastUser, RecvPort, DottedAddress(RecvIPAddress()));
        if (attackID == 0) return result;
        RecordAttackEvent(*AllAtkDB, RequestID, ErrorCode, attackID, now);

        const int64_t periodMs = AttackCheckTime * kMSecsPerMinute;
        if (MillisecondsBetween(LastAttackCheck, now) <= periodMs) return result;

        query.SetDatabaseName(AllAtkDB->DatabaseName());
        result = CountAttackEvents(query, attackID) > AttackThreshold;
        LastAttackCheck = now;
        PurgeAttackEvents(query, *AttackDB, now, AttackCheckTime);
    } catch (const db::EDatabaseError&) {
        // The request has been answered; a failing attack table changes nothing.
    }
    return result;
}

}  // namespace engine
