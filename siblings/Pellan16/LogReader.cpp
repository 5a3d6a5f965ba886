#include "siblings/Pellan16/LogReader.h"

#include <iterator>
#include <map>
#include <utility>

#include "engine/LineText.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/DateParse.h"
#include "platform/rtl/SysUtils.h"

namespace pellan {

namespace {

struct TRequest {
    std::string UserName;
    std::string IPAddr;
};

struct TLogLayout {
    const char* Table;
    const char* TimeField;
    std::vector<const char*> Fields;  // shown after the time, the request's user and address
};

const TLogLayout& LayoutOf(TLogKind kind) {
    static const std::map<TLogKind, TLogLayout> layouts = {
        {TLogKind::Requests, {"REQLOG.DB", "Time", {"RequestID", "Port"}}},
        {TLogKind::Errors, {"ERRUSE2.DB", "Time", {"RequestID", "ErrorID", "ErrorStr"}}},
        // The expected response would let whoever reads it answer the challenge.
        {TLogKind::Challenges, {"CHALLOG2.DB", "TimeSent", {"RequestID", "Challenge", "State"}}},
        {TLogKind::Responses, {"RESPLOG.DB", "TimeRecv", {"RequestID", "State"}}},
        {TLogKind::Accepts, {"ACCLOG.DB", "TimeSent", {"RequestID", "Type"}}},
    };
    return layouts.at(kind);
}

std::string FolderOf(const std::string& dbPath, TLogTerm term) {
    return term == TLogTerm::ShortTerm ? dbPath : dbPath + "/logdb";
}

// Every row of a log table, in the table's order, handed to `visit`.
template <class Visit>
void ForEachRow(const std::string& folder, const std::string& tableName, Visit visit) {
    db::TTable table(nullptr);
    table.SetDatabaseName(folder);
    table.SetTableName(tableName);
    table.Open();
    for (table.First(); !table.Eof(); table.Next()) visit(table);
    table.Close();
}

// The request log by request number and time: the counter can come round
// again, so the long-term log may hold a number more than once.
using TRequests = std::map<std::pair<int32_t, rtl::TDateTime>, TRequest>;

TRequests RequestsOf(const std::string& folder) {
    TRequests requests;
    ForEachRow(folder, "REQLOG.DB", [&](db::TTable& table) {
        requests[{table.FieldByName("RequestID").AsInteger(), table.FieldByName("Time").AsDateTime()}] = {
            table.FieldByName("UserName").AsString(), table.FieldByName("IPAddr").AsString()};
    });
    return requests;
}

// A request's row is written before any other row of it, so a row belongs
// to the last request of its number logged at or before the row's time;
// without one the row shows no user.
TRequest RequestOf(const TRequests& requests, int32_t requestID, rtl::TDateTime time) {
    auto after = requests.upper_bound({requestID, time});
    if (after == requests.begin()) return {};
    const auto request = std::prev(after);
    return request->first.first == requestID ? request->second : TRequest{};
}

bool Contains(const std::string& text, const std::string& part) {
    return rtl::UpperCase(text).find(rtl::UpperCase(part)) != std::string::npos;
}

bool Passes(const TLogFilter& filter, const TRequest& request, rtl::TDateTime time) {
    if (!filter.User.empty() && !Contains(request.UserName, filter.User)) return false;
    if (!filter.Address.empty() && !Contains(request.IPAddr, filter.Address)) return false;
    if (filter.From && time < *filter.From) return false;
    if (filter.Until && time > *filter.Until) return false;
    return true;
}

}  // namespace

std::string LogTableName(TLogKind kind) { return LayoutOf(kind).Table; }

std::string LogCaption(TLogKind kind, TLogTerm term) {
    static const std::map<TLogKind, std::string> names = {{TLogKind::Requests, "Requests"},
                                                          {TLogKind::Errors, "Errors"},
                                                          {TLogKind::Challenges, "Challenges"},
                                                          {TLogKind::Responses, "Responses"},
                                                          {TLogKind::Accepts, "Accepts"}};
    return names.at(kind) + (term == TLogTerm::ShortTerm ? " (short term)" : " (long term)");
}

TLogPage ReadLog(const std::string& dbPath, TLogKind kind, TLogTerm term, const TLogFilter& filter, int limit) {
    const std::string folder = FolderOf(dbPath, term);
    const TLogLayout& layout = LayoutOf(kind);
    const TRequests requests = RequestsOf(folder);
    TLogPage page;
    page.Heading = "Time | User | Address";
    for (const char* field : layout.Fields) page.Heading += std::string(" | ") + field;
    ForEachRow(folder, layout.Table, [&](db::TTable& table) {
        const rtl::TDateTime time = table.FieldByName(layout.TimeField).AsDateTime();
        const TRequest shown = RequestOf(requests, table.FieldByName("RequestID").AsInteger(), time);
        if (!Passes(filter, shown, time)) return;
        ++page.Matching;
        if (static_cast<int>(page.Lines.size()) >= limit) return;
        std::string line = rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", time) + " | " + shown.UserName + " | " +
                           shown.IPAddr;
        for (const char* field : layout.Fields) line += " | " + table.FieldByName(field).AsString();
        // A user name comes from a request: it must not break the row into lines of its own.
        page.Lines.push_back(engine::HarmlessLine(line));
    });
    return page;
}

std::optional<rtl::TDateTime> FilterTime(const std::string& text) {
    const std::string trimmed = rtl::Trim(text);
    if (trimmed.empty()) return std::nullopt;
    return rtl::StrToDateTime(trimmed);
}

}  // namespace pellan
