#include "tests/app/picture_session.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>

#include "app/receiver_state.h"
#include "platform/console.h"
#include "platform/far_memory.h"
#include "platform/hardware.h"
#include "serial/polled/polled_uart.h"
#include "platform/vpc/printer/print_destination.h"
#include "tests/support/program_start.h"

namespace vpc {

namespace {

// Boundaries without the machine's clock moving: the program waits for a key no step will type.
const long kStalled = 200000;

class ScriptedUser : public HostPeripheral {
public:
    ScriptedUser(Machine& machine, Keyboard& keyboard, std::vector<Step> steps,
                 std::function<std::string()> screen)
        : machine_(machine), keyboard_(keyboard), steps_(std::move(steps)), screen_(std::move(screen)) {
        WantService(true);
    }

    void Service() override {
        // The type-ahead buffer is small: keys it has no room for wait here, in order.
        while (!unsent_.empty() && keyboard_.Type(unsent_.front())) unsent_.pop_front();
        while (unsent_.empty() && next_ < steps_.size() && steps_[next_].ready()) {
            unsent_.assign(steps_[next_].keys.begin(), steps_[next_].keys.end());
            while (!unsent_.empty() && keyboard_.Type(unsent_.front())) unsent_.pop_front();
            ++next_;
            still_ = 0;
        }
        if (machine_.Now() != lastNow_) {
            lastNow_ = machine_.Now();
            still_ = 0;
        } else if (++still_ > kStalled && next_ < steps_.size()) {
            // No exception can cross the program's code, so the test ends here, saying where.
            std::fprintf(stderr, "stalled before step %zu; the screen:\n%s\n", next_ + 1,
                         screen_().c_str());
            std::abort();
        }
    }
    // Steps whose keys have all been typed.
    size_t Taken() const { return unsent_.empty() ? next_ : next_ - 1; }

private:
    Machine& machine_;
    Keyboard& keyboard_;
    std::vector<Step> steps_;
    std::function<std::string()> screen_;
    std::deque<PcKey> unsent_;
    size_t next_ = 0;
    Nanos lastNow_ = 0;
    long still_ = 0;
};

}  // namespace

std::vector<PcKey> Typed(const std::string& text) {
    std::vector<PcKey> keys;
    for (char c : text) keys.push_back(Char(c));
    keys.push_back(Enter);
    return keys;
}

void PictureSession::SetUp() {
    ResetPortableGlobals();
    SetCurrentKeyboard(&keyboard);
    ASSERT_FALSE(folder_.Path().empty());
    char* previous = getcwd(nullptr, 0);
    previousFolder_ = previous;
    free(previous);
    ASSERT_EQ(chdir(folder_.Path().c_str()), 0);  // where printed pages land
    vpc::PlugPrinter(vpc::HostSettings(), [] { return false; });

    ImageBuffer = AllocateFarMemory(ImageBufferSize / 16);
    PortNumber = 1;
    ASSERT_TRUE(PolledOpen(1, 115200));
    // As the terminal leaves things when F1 is pressed.
    SetVideoMode(VideoModeText);
    SetTextWindow(1, 5, 80, 25);
}

void PictureSession::TearDown() {
    SetCurrentKeyboard(nullptr);
    (void)chdir(previousFolder_.c_str());
}

void PictureSession::Run(const std::function<void()>& body, std::vector<Step> steps) {
    size_t count = steps.size();
    ScriptedUser user(machine, keyboard, std::move(steps), [this] {
        std::string screen;
        for (int row = 1; row <= 25; ++row) screen += Row(row) + "\n";
        return screen;
    });
    machine.Clock().Attach(&user);
    body();
    machine.Clock().Detach(&user);
    EXPECT_EQ(user.Taken(), count) << "steps left untaken";
    machine.AdvanceTime(kMillisecond);  // what was sent has left the UART
}

std::string PictureSession::Row(int row) {
    std::string text;
    for (int column = 0; column < 80; ++column) {
        text.push_back(static_cast<char>(machine.At(0xB800, static_cast<uint16_t>(((row - 1) * 80 + column) * 2))));
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool PictureSession::ScreenShows(const std::string& text) {
    for (int row = 1; row <= 25; ++row) {
        if (Row(row).find(text) != std::string::npos) return true;
    }
    return false;
}

std::function<bool()> PictureSession::Shows(const std::string& text) {
    return [this, text] { return ScreenShows(text); };
}

std::function<bool()> PictureSession::VideoHolds(uint16_t offset, uint8_t value) {
    return [this, offset, value] { return machine.At(0xA000, offset) == value; };
}

Bytes PictureSession::Picture() {
    Bytes bytes(ImageBufferSize);
    for (uint16_t i = 0; i < ImageBufferSize; ++i) bytes[i] = FarPeekByte(ImageBuffer, i);
    return bytes;
}

Bytes PictureSession::Video() {
    return Bytes(&machine.At(0xA000, 0), &machine.At(0xA000, 0) + ImageBufferSize);
}

void PictureSession::SetPicture(const Bytes& bytes) {
    for (uint16_t i = 0; i < ImageBufferSize; ++i) FarPokeByte(ImageBuffer, i, bytes[i]);
}

Bytes Pattern(size_t count, unsigned seed) {
    Bytes bytes(count);
    for (size_t k = 0; k < count; ++k) bytes[k] = static_cast<uint8_t>((k * 7 + seed) % 255 + 1);
    return bytes;
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vpc
