#include "demod/raw_pcm_source.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace demod {

RawPcmSource::RawPcmSource(int fd, int sampleRate, const std::string& name)
    : fd_(fd), sampleRate_(sampleRate), name_(name) {
    CheckSampleRate(sampleRate, name);
}

size_t RawPcmSource::Read(float* samples, size_t count) {
    size_t filled = 0;
    uint8_t bytes[8192];
    while (filled < count) {
        const size_t wanted = std::min(sizeof bytes, (count - filled) * 2 - (halfSample_ ? 1 : 0));
        const ssize_t n = read(fd_, bytes, wanted);
        // A signal ends the read short: the caller's stop, which it looks at next.
        if (n < 0 && errno == EINTR) break;
        if (n < 0) throw AudioError(name_ + ": " + std::strerror(errno));
        if (n == 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (!halfSample_) {
                low_ = bytes[i];
            } else {
                samples[filled++] = int16_t(low_ | bytes[i] << 8) / 32768.0f;
            }
            halfSample_ = !halfSample_;
        }
    }
    return filled;
}

}  // namespace demod
