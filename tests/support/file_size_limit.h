// A disk that fills up while a file is written: while this lives, no file of the process grows
// past `bytes`, and a write beyond gets EFBIG (SIGXFSZ ignored), as the program itself has it.
#pragma once
#include <signal.h>
#include <sys/resource.h>

namespace vpc {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_;
    sighandler_t previous_;
};

}  // namespace vpc
