// The logs the log viewer reads: the five short-term logs of the database
// folder and the five long-term logs of its "logdb" folder, each row shown
// as one line with its request's user and address (from the request log of
// the same term), filtered by user, address and time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace pellan {

enum class TLogKind { Requests, Errors, Challenges, Responses, Accepts };
enum class TLogTerm { ShortTerm, LongTerm };

struct TLogFilter {
    std::string User;     // a part of the user name, letter case aside; empty: any
    std::string Address;  // a part of the address; empty: any
    std::optional<rtl::TDateTime> From;
    std::optional<rtl::TDateTime> Until;
};

struct TLogPage {
    std::string Heading;             // the columns
    std::vector<std::string> Lines;  // the rows that pass the filter, oldest first, at most the limit
    int Matching = 0;                // how many rows passed it in all
};

// The table file of a log.
std::string LogTableName(TLogKind kind);
std::string LogCaption(TLogKind kind, TLogTerm term);

// Reads the log. Raises db::EDatabaseError naming the table when it cannot
// be read.
TLogPage ReadLog(const std::string& dbPath, TLogKind kind, TLogTerm term, const TLogFilter& filter, int limit);

// A filter's time text: empty for none; otherwise a date, or a date and a
// time, as the system writes them. Raises rtl::EConvertError for another text.
std::optional<rtl::TDateTime> FilterTime(const std::string& text);

}  // namespace pellan
