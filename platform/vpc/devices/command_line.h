// What a terminal user types to a device, a line at a time: printable characters and Backspace
// are echoed, Enter ends the command.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vpc {

class CommandLine {
public:
    static constexpr size_t kLimit = 64;

    // What to echo for `byte`; `entered` says whether it ended the line.
    std::string Hear(uint8_t byte, bool* entered);
    // The line ended, trimmed and in upper case; the next one starts empty.
    std::string Take();
    void Clear() { line_.clear(); }

private:
    std::string line_;
};

}  // namespace vpc
