// The exception logger: records every exception that reaches the
// application's exception handling in a text file, then lets the application
// show it as usual.
//
// The exception log is a file of CR LF lines; each exception appends one
// record: "User: " and the user name (only when UserName is not empty), the
// date and time, the exception's message, and an empty line. The file is
// only ever appended to: it is never created, emptied or rewritten.
#pragma once

#include <string>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

class TAppException : public rtl::TComponent {
public:
    using rtl::TComponent::TComponent;

    const std::string& ErrorLog() const { return errorLog_; }
    void SetErrorLog(const std::string& value);
    const std::string& UserName() const { return userName_; }
    void SetUserName(const std::string& value);

    // The application's exception handler: appends the record, then shows
    // the standard exception box and returns when it is closed.
    void HandleAppException(rtl::TObject* sender, const rtl::Exception& error);
    // Appends the record of `message` alone, for a failure that is to be
    // kept without a box (one at the program's end, with nobody to close it).
    void AppendRecord(const std::string& message) const;

private:
    std::string errorLog_;
    std::string userName_;
};
