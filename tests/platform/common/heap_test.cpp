/*
 * Exercises a heap of 65536 bytes that hands out far pointers in units of eight bytes. Callers
 * pass the size again on release, and released neighbours join up, which the tests follow through
 * the largest free block. Errors end the program with an exit code, so those calls run in a child
 * process and leave the test's own heap as it was.
 */
#include <gtest/gtest.h>

#include "platform/far_memory.h"
#include "platform/runtime.h"
#include "tests/support/platform_fixture.h"

namespace vpc {
namespace {

using HeapTest = PlatformTest;

// Compares linear addresses, segment * 16 + offset, since pointers with different segments can lie
// close together. The result is unsigned, so the lower address goes first.
uint32_t Distance(FarPointer from, FarPointer to) {
    return (uint32_t{to.segment} * 16 + to.offset) - (uint32_t{from.segment} * 16 + from.offset);
}

TEST_F(HeapTest, RequestsTakeWholeUnitsOfEightBytes) {
    EXPECT_EQ(LargestFreeBlock(), 65536u);
    FarPointer first = AllocateBlock(1);
    FarPointer second = AllocateBlock(9);
    FarPointer third = AllocateBlock(16);
    EXPECT_EQ(Distance(first, second), 8u);
    EXPECT_EQ(Distance(second, third), 16u);
    EXPECT_EQ(LargestFreeBlock(), 65536u - 8 - 16 - 16);
}

TEST_F(HeapTest, TheWholeHeapIsOneBlockAndNothingFitsAfterIt) {
    FarPointer all = AllocateBlock(65534);  // rounds up to all 65536 bytes
    EXPECT_EQ(all.offset, 0);
    EXPECT_EQ(LargestFreeBlock(), 0u);
    EXPECT_EXIT(AllocateBlock(1), ::testing::ExitedWithCode(203), "");
    ReleaseBlock(all, 65534);
    EXPECT_EQ(LargestFreeBlock(), 65536u);
}

TEST_F(HeapTest, ReleasedNeighboursMergeIntoOneBlock) {
    FarPointer a = AllocateBlock(32768);
    FarPointer b = AllocateBlock(16384);
    FarPointer c = AllocateBlock(16384);
    EXPECT_EQ(LargestFreeBlock(), 0u);
    ReleaseBlock(a, 32768);
    ReleaseBlock(c, 16384);
    EXPECT_EQ(LargestFreeBlock(), 32768u);  // two free blocks apart
    // The middle block goes last, so this release has to merge with a free block on both sides at
    // once.
    ReleaseBlock(b, 16384);                 // joins both
    EXPECT_EQ(LargestFreeBlock(), 65536u);
    EXPECT_TRUE(SameFarPointer(AllocateBlock(65535), a));
}

TEST_F(HeapTest, AReleasedGapIsUsedAgainFirst) {
    AllocateBlock(100);
    FarPointer gap = AllocateBlock(200);
    AllocateBlock(100);
    ReleaseBlock(gap, 200);
    // 150 bytes round up to 152 and fit the 200-byte gap, which is chosen although the larger free
    // rest would do.
    EXPECT_TRUE(SameFarPointer(AllocateBlock(150), gap));
}

TEST_F(HeapTest, ABlockLargerThanAnyFreeOneEndsWithError203) {
    AllocateBlock(40000);
    EXPECT_EQ(LargestFreeBlock(), 65536u - 40000);
    EXPECT_EXIT(AllocateBlock(30000), ::testing::ExitedWithCode(203), "");
}

TEST_F(HeapTest, ReleasingWhatIsAlreadyFreeEndsWithError204) {
    FarPointer block = AllocateBlock(64);
    ReleaseBlock(block, 64);
    EXPECT_EXIT(ReleaseBlock(block, 64), ::testing::ExitedWithCode(204), "");
    EXPECT_EXIT(ReleaseBlock(FarPointerAt(AllocateBlock(64), 4), 8), ::testing::ExitedWithCode(204), "");
}

}  // namespace
}  // namespace vpc
