// A user's or a group's attribute rows as the editors show them, one a line:
//   Session-Timeout = 3600         a reply row
//   NAS-IP-Address == 10.0.0.1     a check row (the request must carry it)
//   group 12                       the attribute group 12
#pragma once

#include <string>
#include <vector>

#include "siblings/Quaro16/UserDatabase.h"

namespace quaro {

std::string RowLine(TUserDatabase& database, const TUserRow& row);
// Raises EUserDatabaseError naming the line when it is not of that form, or
// names an attribute or group the database does not know.
TUserRow ParseRowLine(TUserDatabase& database, const std::string& line);

// The rows the editors show: neither the secrets nor the token's own rows,
// which have fields of their own.
bool IsShownRow(TUserDatabase& database, const TUserRow& row);

}  // namespace quaro
