// The texts the programs show, written once for the C++ and the Python tests in
// program_texts.txt; the tests look them up by name instead of repeating them.
#pragma once
#include <string>

namespace vpc {

// A name the file does not hold ends the test program with the reason.
std::string ProgramText(const std::string& name);

}  // namespace vpc
