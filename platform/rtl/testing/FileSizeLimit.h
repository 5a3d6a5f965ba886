// A full disk as far as this process's writes go, for the tests of what a
// failed write leaves behind.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace rtl::testing {

// While it lives, a write that would take a file past `bytes` fails (EFBIG,
// which the run-time library reports as "Disk write error") instead of
// raising SIGXFSZ. Every thread of the process is held to it.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &before_); }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit before_{};
};

}  // namespace rtl::testing
