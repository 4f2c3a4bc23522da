#define NCURSES_WIDECHAR 1
#include "platform/vpc/terminal/keyboard.h"

#include <ncursesw/curses.h>
#include <poll.h>

namespace vpc {
namespace {

Keyboard* current = nullptr;

// How long the rest of an escape sequence may take to follow its ESC: a terminal sends a key's
// sequence at once, a person never types that fast.
const int kEscapeDelay = 25;  // ms

}  // namespace

Keyboard* CurrentKeyboard() { return current; }
void SetCurrentKeyboard(Keyboard* keyboard) { current = keyboard; }

Keyboard::Keyboard(int inputFd, std::function<void()> onResize)
    : inputFd_(inputFd), onResize_(std::move(onResize)) {}

void Keyboard::Service() {
    if (Reading() && count_ < kCapacity) ReadTerminal();
}

// A full buffer leaves the terminal readable; waking on it then would only spin.
int Keyboard::WakeDescriptor() const { return Reading() && count_ < kCapacity ? inputFd_ : -1; }

void Keyboard::Woken() {
    if (Reading()) ReadTerminal();
}

void Keyboard::ReadTerminal() {
    PcKey key;
    bool waited = false;
    while (count_ < kCapacity) {
        wint_t value = 0;
        int status = get_wch(&value);
        if (status == ERR) {
            if (!decoder_.Waiting()) break;
            if (!waited) {
                waited = true;
                if (RestOfSequenceFollows()) continue;
            }
            if (decoder_.GiveUp(key)) Type(key);
            break;
        }
        if (status == KEY_CODE_YES) {
            if (value == KEY_RESIZE && onResize_) onResize_();
            continue;
        }
        if (decoder_.Feed(static_cast<uint32_t>(value), key)) Type(key);
    }
    // A full buffer: the terminal may hold more, to read once there is room.
    WantService(count_ == kCapacity);
    // A terminal that hung up stays readable for ever; it must not keep the machine awake.
    pollfd input{inputFd_, POLLIN, 0};
    if (poll(&input, 1, 0) == 1 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        inputEnded_ = true;
    }
}

// Waits for the input the decoder needs, so that a lone ESC is told from the start of a sequence
// before the next key poll, whatever the machine does meanwhile.
bool Keyboard::RestOfSequenceFollows() {
    pollfd input{inputFd_, POLLIN, 0};
    return poll(&input, 1, kEscapeDelay) == 1 && (input.revents & POLLIN) != 0;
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
