#include "tests/support/program_texts.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

namespace vpc {
namespace {

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", NIMBO_PROGRAM_TEXTS, why.c_str());
    std::abort();
}

std::map<std::string, std::string> ReadTexts() {
    std::ifstream file(NIMBO_PROGRAM_TEXTS);
    if (!file) Fail("cannot be read");
    std::map<std::string, std::string> texts;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        const std::string::size_type equals = line.find(" = \"");
        if (equals == std::string::npos || line.size() < equals + 5 || line.back() != '"') {
            Fail("line " + std::to_string(number) + " is not name = \"text\"");
        }
        const std::string name = line.substr(0, equals);
        if (!texts.emplace(name, line.substr(equals + 4, line.size() - equals - 5)).second) {
            Fail(name + " is named twice");
        }
    }
    return texts;
}

}  // namespace

std::string ProgramText(const std::string& name) {
    static const std::map<std::string, std::string> texts = ReadTexts();
    const auto found = texts.find(name);
    if (found == texts.end()) Fail("no text is named " + name);
    return found->second;
}

}  // namespace vpc
