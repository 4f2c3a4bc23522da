/*
 * Checks that a byte sent over a scripted cable is flagged as received only once its character
 * time has passed.
 */
#include <gtest/gtest.h>

#include "platform/host/machine/machine.h"
#include "platform/host/machine/uart8250.h"
#include "tests/support/scripted_cable.h"

namespace vpc {
namespace {

TEST(UartSmoke, ReceivesOneCharacterTimeLater) {
    Machine machine;
    ScriptedPort port = AddScriptedPort(machine);
    port.cable.Send({0x41});
    machine.PortRead(0x3FD);
    // Ten bits at 9600 baud take 1041.67 us: 1041 is too early, 1042 enough.
    machine.AdvanceTime(1041 * kMicrosecond);
    EXPECT_EQ(machine.PortRead(0x3FD) & 1, 0);
    machine.AdvanceTime(1 * kMicrosecond);
    EXPECT_EQ(machine.PortRead(0x3FD) & 1, 1);
    EXPECT_EQ(machine.PortRead(0x3F8), 0x41);
}

}  // namespace
}  // namespace vpc
