// Appending one row to a short-term log table. A database failure while the
// row is written never disturbs authentication: the pending row is cancelled
// and the error swallowed.
#pragma once

#include <cstdint>
#include <string>

namespace db {
class TTable;
}

namespace engine {

// ERRUSE2.DB, with the code's text from ERRDEF.DB (code 1024 and a fixed text
// when ERRDEF.DB lacks it). A failure to open the error log is not swallowed.
void LogUserError(db::TTable& errorLog, db::TTable* errorTexts, int32_t requestID, int16_t errorCode);
// CHALLOG2.DB.
void LogChallenge(db::TTable& challengeLog, int32_t requestID, const std::string& challenge,
                  const std::string& state);
// REQLOG.DB; the address in host byte order.
void LogRequest(db::TTable& requestLog, uint16_t port, int32_t address, const std::string& userName,
                int32_t requestID);
// ACCLOG.DB.
void LogReply(db::TTable& acceptLog, int32_t requestID, const std::string& kind);

}  // namespace engine
