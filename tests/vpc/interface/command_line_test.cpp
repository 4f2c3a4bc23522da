#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vpc/interface/command_line.h"
#include "platform/runtime.h"
#include "tests/support/platform_fixture.h"

namespace vpc {
namespace {

std::vector<std::string> Arguments(std::vector<std::string> argv) {
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    SetCommandLine(static_cast<int>(pointers.size()), pointers.data());
    std::vector<std::string> arguments;
    for (uint8_t n = 1; n <= ArgumentCount(); ++n) arguments.push_back(Std(ArgumentText(n)));
    return arguments;
}

TEST(CommandLineTest, TheTailIsSplitAtControlCodesAndBlanksWithoutQuoting) {
    using List = std::vector<std::string>;
    EXPECT_EQ(Arguments({"nimbo"}), List{});
    EXPECT_EQ(Arguments({"nimbo", "2", "4800"}), (List{"2", "4800"}));
    EXPECT_EQ(Arguments({"nimbo", "  2\t", "\"4800 x\""}), (List{"2", "\"4800", "x\""}));
    EXPECT_EQ(Arguments({"nimbo", "", "/?", ""}), List{"/?"});
}

TEST(CommandLineTest, BeyondTheCountArgumentsAreEmpty) {
    Arguments({"nimbo", "one"});
    EXPECT_EQ(ArgumentText(0).length, 0);
    EXPECT_EQ(ArgumentText(2).length, 0);
    EXPECT_EQ(ArgumentText(255).length, 0);
}

TEST(CommandLineTest, AnArgumentLongerThanAStringKeepsItsFirst255Characters) {
    std::vector<std::string> arguments = Arguments({"nimbo", std::string(300, 'a'), "b"});
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(arguments[0], std::string(255, 'a'));
    EXPECT_EQ(arguments[1], "b");
}

}  // namespace
}  // namespace vpc
