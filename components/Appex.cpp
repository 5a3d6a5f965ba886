#include "components/Appex.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/rtl/DateFormat.h"
#include "platform/rtl/DateTime.h"
#include "platform/vcl/Forms.h"

namespace {

constexpr size_t kMaxText = 255;

// Writes all of `text` to the descriptor; false when the file takes less.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

void TAppException::SetErrorLog(const std::string& value) {
    std::string cut = value.substr(0, kMaxText);
    if (cut != errorLog_) errorLog_ = cut;
}

void TAppException::SetUserName(const std::string& value) {
    std::string cut = value.substr(0, kMaxText);
    if (cut != userName_) userName_ = cut;
}

// A log that is not set, does not exist or cannot be written gets no record;
// the exception is still shown and the program goes on.
void TAppException::AppendRecord(const std::string& message) const {
    if (errorLog_.empty()) return;
    int fd = ::open(errorLog_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return;
    std::string record;
    if (!userName_.empty()) record += "User: " + userName_ + "\r\n";
    rtl::TDateTime now = rtl::Now();
    record += rtl::DateToStr(now) + " " + rtl::TimeToStr(now) + "\r\n";
    record += message + "\r\n";
    record += "\r\n";
    WriteAll(fd, record);
    ::close(fd);
}

void TAppException::HandleAppException(rtl::TObject* /*sender*/, const rtl::Exception& error) {
    AppendRecord(error.Message());
    vcl::Application().ShowException(error);
}
