// The import of a UNIX RADIUS users file into the user tables.
//
// The file's common syntax: an entry begins at the start of a line with the
// user's name and the check items, separated by commas; the lines below it
// that begin with blanks hold its reply items; "#" begins a comment line.
//
//   alice   Cleartext-Password := "secret", NAS-IP-Address == 10.0.0.1
//           Service-Type = Framed-User,
//           Session-Timeout = 3600
//
// Taken: a clear-text password (Cleartext-Password, Password or
// User-Password), "Auth-Type := Local", check items compared with "=="
// (stored as required rows) and reply items (stored as reply rows) of
// attributes the dictionary knows, with values of their type. A user is
// taken with all its check items or not at all, so that no check is lost;
// a reply item that cannot be taken is left out. DEFAULT entries apply to
// every user, which this server has no place for: they are reported and
// skipped. A line longer than 4096 characters is not taken, nor a name or
// value with a control character in it; a byte-order mark before the first
// line is skipped. Every line not taken is listed with the reason, password
// values masked.
#pragma once

#include <string>
#include <vector>

#include "siblings/Quaro16/UserDatabase.h"

namespace quaro {

struct TConversionReport {
    int UsersConverted = 0;
    // "Line N: <the line> - <why it was not taken>", in file order.
    std::vector<std::string> LinesNotTaken;
};

// Reads the users file and writes the users it takes into the database.
// Raises rtl::EInOutError when the file cannot be read; database errors pass.
TConversionReport ConvertUsersFile(const std::string& usersFile, TUserDatabase& database);

// The import as the console asks for it: the users file into the tables of
// dbPath, the report written to "cvtlog.txt" in the program folder. Answers
// 0 when every line was taken, 5 when the log lists lines that were not (or
// an error that stopped the conversion), 3 when the log cannot be written.
int16_t ConvertUsersToTables(const std::string& usersFile, const std::string& dbPath,
                             const std::string& serverPassword);

// The conversion log's file.
std::string ConversionLogPath(const std::string& dbPath);

}  // namespace quaro
