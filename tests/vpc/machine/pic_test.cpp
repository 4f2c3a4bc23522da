// The 8259 as a PC BIOS leaves it: edge-triggered, fixed priority, non-specific EOI.
#include <gtest/gtest.h>

#include "platform/vpc/machine/machine.h"
#include "platform/vpc/machine/pic8259.h"

namespace vpc {
namespace {

TEST(PicTest, MaskRegisterIsPort21AndStartsAsAfterPost) {
    Machine machine;
    EXPECT_EQ(machine.PortRead(0x21), 0xB8);
    machine.PortWrite(0x21, 0xEF);
    EXPECT_EQ(machine.PortRead(0x21), 0xEF);
    EXPECT_EQ(machine.Pic().Imr(), 0xEF);
}

TEST(PicTest, OnlyARisingEdgeRequests) {
    Pic8259 pic;
    pic.Write(0x21, 0x00);
    pic.SetLine(4, true);
    ASSERT_EQ(pic.PendingLine(), 4);
    EXPECT_EQ(pic.Acknowledge(4), 0x0C);
    pic.Write(0x20, 0x20);
    pic.SetLine(4, true);
    EXPECT_EQ(pic.PendingLine(), -1) << "a line that stays high asks once";
    pic.SetLine(4, false);
    pic.SetLine(4, true);
    EXPECT_EQ(pic.PendingLine(), 4);
    pic.SetLine(4, false);
    EXPECT_EQ(pic.PendingLine(), -1) << "withdrawn before it was acknowledged";
}

TEST(PicTest, MaskedRequestWaitsInIrrUntilUnmasked) {
    Pic8259 pic;
    pic.Write(0x21, 0x10);
    pic.SetLine(4, true);
    EXPECT_EQ(pic.PendingLine(), -1);
    EXPECT_EQ(pic.Irr(), 0x10);
    // With no OCW3 written yet, port 0x20 reads IRR. The mask holds back the request to the CPU,
    // not its IRR bit.
    EXPECT_EQ(pic.Read(0x20), 0x10);
    pic.Write(0x21, 0x00);
    EXPECT_EQ(pic.PendingLine(), 4);
}

TEST(PicTest, FixedPriorityInServiceBlocksItselfAndLowerLinesUntilEoi) {
    Pic8259 pic;
    pic.Write(0x21, 0x00);
    pic.SetLine(4, true);
    pic.SetLine(3, true);
    ASSERT_EQ(pic.PendingLine(), 3);
    pic.Acknowledge(3);
    EXPECT_EQ(pic.PendingLine(), -1) << "4 waits while 3 is in service";
    pic.Write(0x20, 0x0B);  // OCW3: read ISR
    EXPECT_EQ(pic.Read(0x20), 0x08);
    pic.Write(0x20, 0x20);
    EXPECT_EQ(pic.Isr(), 0x00);
    ASSERT_EQ(pic.PendingLine(), 4);
    pic.Acknowledge(4);
    pic.SetLine(1, true);
    EXPECT_EQ(pic.PendingLine(), 1) << "a higher line nests over 4";
    pic.Acknowledge(1);
    pic.Write(0x20, 0x20);
    EXPECT_EQ(pic.Isr(), 0x10) << "non-specific EOI ends the highest in service";
}

TEST(PicTest, PriorityCommandC7hKeepsFixedOrderAndOthersRotateIt) {
    Pic8259 pic;
    pic.Write(0x21, 0x00);
    pic.Write(0x20, 0xC3);  // IRQ3 lowest: 4 becomes highest
    pic.SetLine(3, true);
    pic.SetLine(5, true);
    EXPECT_EQ(pic.PendingLine(), 5);
    pic.Write(0x20, 0xC7);
    EXPECT_EQ(pic.PendingLine(), 3);
}

TEST(PicTest, RotatingEoisEndTheInterruptAndMakeItsLineTheLowest) {
    for (uint8_t command : {uint8_t{0xA0}, uint8_t{0xE4}}) {  // non-specific, specific for line 4
        Pic8259 pic;
        pic.Write(0x21, 0x00);
        pic.SetLine(4, true);
        pic.Acknowledge(4);
        pic.Write(0x20, command);
        EXPECT_EQ(pic.Isr(), 0x00) << int(command);
        pic.SetLine(3, true);
        pic.SetLine(4, false);
        pic.SetLine(4, true);
        pic.SetLine(5, true);
        EXPECT_EQ(pic.PendingLine(), 5) << "after 4, line 5 comes first: " << int(command);
    }
}

TEST(PicTest, Ocw3SelectsTheRegisterPort20Reads) {
    Pic8259 pic;
    pic.Write(0x21, 0x00);
    pic.SetLine(2, true);
    pic.SetLine(6, true);
    pic.Acknowledge(2);
    pic.Write(0x20, 0x0B | 0x40);  // ISR, with the special-mask bits that are not modelled
    EXPECT_EQ(pic.Read(0x20), 0x04);
    pic.Write(0x20, 0x08);  // no register select: the choice stays
    EXPECT_EQ(pic.Read(0x20), 0x04);
    pic.Write(0x20, 0x0A);
    EXPECT_EQ(pic.Read(0x20), 0x40);
}

}  // namespace
}  // namespace vpc
