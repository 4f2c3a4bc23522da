/*
 * Checks what start-up makes of the command line. GiveArguments hands a case's arguments to the
 * virtual PC, then AsksForUsage or ReadCommandLine reads them back and the outcome is compared
 * with the table's row, the arguments being printed when they differ.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/receiver_state.h"
#include "app/start_up.h"
#include "platform/vpc/interface/command_line.h"

namespace {

void GiveArguments(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "nimbo-polled");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    vpc::SetCommandLine(static_cast<int>(arguments.size()), argv.data());
}

TEST(CommandLine, HelpSwitchOnlyAsTheSingleArgument) {
    const struct {
        std::vector<std::string> arguments;
        bool usage;
    } cases[] = {
        {{"/?"}, true},        {{"/HELP"}, true},         {{"/help"}, true},
        {{"/hElP"}, true},     {{"/?", "9600"}, false},   {{"/H"}, false},
        {{"/HELPX"}, false},   {{"/help", "x", "y"}, false}, {{}, false},
    };
    for (const auto& c : cases) {
        GiveArguments(c.arguments);
        EXPECT_EQ(AsksForUsage(), c.usage) << ::testing::PrintToString(c.arguments);
    }
}

// Numbers are cut to the width of their variable: 257 leaves its low byte 1 as the port, and 40000
// becomes 40000 - 65536 = -25536 as a signed 16-bit speed.
TEST(CommandLine, PortAndSpeedOnlyFromExactlyTwoArguments) {
    const struct {
        std::vector<std::string> arguments;
        uint8_t port;
        int16_t baud;
    } cases[] = {
        {{}, 1, 9600},
        {{"2"}, 1, 9600},
        {{"2", "4800", "x"}, 1, 9600},
        {{"2", "4800"}, 2, 4800},
        {{"$3", "1200"}, 3, 1200},
        {{"257", "9600"}, 1, 9600},
        {{"1", "40000"}, 1, -25536},
        {{"/?", "9600"}, 0, 9600},
        {{"com2", "fast"}, 0, 0},
    };
    for (const auto& c : cases) {
        // 0x55 is expected in no row, so a variable that ReadCommandLine left unset would show.
        PortNumber = 0x55;
        BaudRate = 0x55;
        GiveArguments(c.arguments);
        ReadCommandLine();
        EXPECT_EQ(PortNumber, c.port) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(BaudRate, c.baud) << ::testing::PrintToString(c.arguments);
    }
}

}  // namespace
