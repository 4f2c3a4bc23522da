#define NCURSES_WIDECHAR 1
#include "platform/vpc/terminal/keyboard.h"

#include <ncursesw/curses.h>
#include <poll.h>

#include <chrono>

namespace vpc {
namespace {

Keyboard* current = nullptr;

// Often enough that a key is never noticeably late, rarely enough to cost the polling loops
// nothing.
const long long kReadInterval = 1000000;  // ns
// Reading the clock costs as much as the rest of a boundary, so it is looked at only now and then.
const unsigned kServicesPerClockRead = 64;

long long MonotonicNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Keyboard* CurrentKeyboard() { return current; }
void SetCurrentKeyboard(Keyboard* keyboard) { current = keyboard; }

Keyboard::Keyboard(int inputFd, std::function<void()> onResize)
    : inputFd_(inputFd), onResize_(std::move(onResize)) {}

void Keyboard::Service() {
    if (inputFd_ < 0 || inputEnded_ || ++servicesSinceClock_ < kServicesPerClockRead) {
        return;
    }
    servicesSinceClock_ = 0;
    long long now = MonotonicNanos();
    if (now - lastRead_ < kReadInterval) {
        return;
    }
    lastRead_ = now;
    ReadTerminal();
}

void Keyboard::ReadTerminal() {
    while (count_ < kCapacity) {
        wint_t value = 0;
        int status = get_wch(&value);
        if (status == ERR) {
            break;
        }
        if (status == KEY_CODE_YES && value == KEY_RESIZE) {
            if (onResize_) onResize_();
            continue;
        }
        PcKey key;
        if (PcKeyFromCurses(status, static_cast<uint32_t>(value), key)) {
            Type(key);
        }
    }
    // A terminal that hung up stays readable for ever; it must not keep the machine awake.
    pollfd input{inputFd_, POLLIN, 0};
    if (poll(&input, 1, 0) == 1 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        inputEnded_ = true;
    }
}

bool Keyboard::Type(PcKey key) {
    if (count_ == kCapacity) {
        return false;
    }
    keys_[(first_ + count_) % kCapacity] = key;
    ++count_;
    return true;
}

uint8_t Keyboard::TakeCode() {
    if (pendingScan_ >= 0) {
        uint8_t scan = static_cast<uint8_t>(pendingScan_);
        pendingScan_ = -1;
        return scan;
    }
    if (count_ == 0) {
        return 0;
    }
    PcKey key = keys_[first_];
    first_ = (first_ + 1) % kCapacity;
    --count_;
    if (key.character == 0) {
        pendingScan_ = key.scan;
    }
    return key.character;
}

}  // namespace vpc
