#include "platform/vpc/devices/command_line.h"

#include <cctype>

namespace vpc {

std::string CommandLine::Hear(uint8_t byte, bool* entered) {
    *entered = byte == '\r';
    if (*entered) return "\r\n";
    if (byte == '\b' || byte == 0x7F) {
        if (line_.empty()) return "";
        line_.pop_back();
        return "\b \b";
    }
    if (byte < 0x20 || byte >= 0x7F || line_.size() >= kLimit) return "";
    line_.push_back(static_cast<char>(byte));
    return std::string(1, static_cast<char>(byte));
}

std::string CommandLine::Take() {
    std::string line;
    line.swap(line_);
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    size_t last = line.find_last_not_of(' ');
    std::string command = line.substr(first, last - first + 1);
    for (char& c : command) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return command;
}

}  // namespace vpc
