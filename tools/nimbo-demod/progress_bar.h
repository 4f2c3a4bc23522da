// A progress bar on a terminal's line, redrawn only when it changes.
#pragma once
#include <cstdint>
#include <cstdio>

namespace demod {

class ProgressBar {
public:
    // Shows nothing unless `stream` is a terminal.
    ProgressBar(FILE* stream, int64_t total);
    void Show(int64_t done);
    // Clears the line for what is written next.
    void Finish();

private:
    FILE* stream_;
    int64_t total_;
    bool shown_;
    int percent_ = -1;
};

}  // namespace demod
