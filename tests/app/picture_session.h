// A fresh virtual PC for the picture tests: COM1 with a scripted device opened at 115200 baud,
// the keyboard, ImageBuffer, a scratch working folder, and a user who types keys once the
// machine shows what each step waits for.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/vpc/machine/machine.h"
#include "platform/vpc/terminal/keyboard.h"
#include "tests/support/scripted_cable.h"
#include "tests/support/temporary_folder.h"

namespace vpc {

using Bytes = std::vector<uint8_t>;

const PcKey Escape{27, 1};
const PcKey Enter{13, 28};
const PcKey Space{' ', 57};
const PcKey F1{0, 59};
const PcKey F10{0, 68};
const PcKey Down{0, 80};
const PcKey Delete{0, 83};
inline PcKey Char(char c) { return PcKey{static_cast<uint8_t>(c), 0}; }
std::vector<PcKey> Typed(const std::string& text);  // each character, then Enter

struct Step {
    std::function<bool()> ready;
    std::vector<PcKey> keys;
};

class PictureSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs `body` while the user works through `steps`; every step must have been taken.
    void Run(const std::function<void()>& body, std::vector<Step> steps);

    // Screen row, 1-based, without trailing blanks; in either video mode.
    std::string Row(int row);
    bool ScreenShows(const std::string& text);
    std::function<bool()> Shows(const std::string& text);
    // The byte `value` at picture offset `offset` of video memory.
    std::function<bool()> VideoHolds(uint16_t offset, uint8_t value);

    Bytes Picture();   // ImageBuffer
    Bytes Video();     // the 38400 bytes at A000:0000
    void SetPicture(const Bytes& bytes);

    std::string PathOf(const std::string& name) const { return folder_.Path(name); }

    Machine machine;
    MachineScope scope{machine};
    Keyboard keyboard;
    ScriptedPort port = AddScriptedPort(machine);

private:
    TemporaryFolder folder_{"nimbo-picture"};
    std::string previousFolder_;
};

// A pattern of 38400 bytes in which neighbours differ and none is 0, starting from `seed`.
Bytes Pattern(size_t count, unsigned seed = 1);
Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace vpc
