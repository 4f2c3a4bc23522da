#include "tools/nimbo-demod/progress_bar.h"

#include <unistd.h>

#include <string>

namespace demod {
namespace {

constexpr int kWidth = 40;

}  // namespace

ProgressBar::ProgressBar(FILE* stream, int64_t total)
    : stream_(stream), total_(total), shown_(total > 0 && isatty(fileno(stream))) {}

void ProgressBar::Show(int64_t done) {
    if (!shown_) return;
    int percent = int(std::min<int64_t>(100, done * 100 / total_));
    if (percent == percent_) return;
    percent_ = percent;
    std::string bar(kWidth * percent / 100, '#');
    bar.resize(kWidth, '.');
    std::fprintf(stream_, "\r[%s] %3d%%", bar.c_str(), percent);
    std::fflush(stream_);
}

void ProgressBar::Finish() {
    if (shown_ && percent_ >= 0) std::fprintf(stream_, "\r%*s\r", kWidth + 8, "");
}

}  // namespace demod
