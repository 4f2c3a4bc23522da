#include "platform/common/heap.h"

#include "platform/far_memory.h"
#include "platform/runtime.h"

// One 64 KiB segment, handed out in 8-byte units. The free list lives in the free blocks
// themselves, sorted by offset: word 0 the next free block's offset, word 2 the size in units.
static const uint16_t HeapParagraphs = 4096;
static const uint32_t UnitBytes = 8;
static const uint16_t HeapUnits = 8192;
static const uint16_t NoBlock = 0xFFFF;
static const uint8_t HeapExhausted = 203;
static const uint8_t InvalidPointer = 204;

bool HeapReady;
static uint16_t HeapSegment;
static uint16_t FirstFree;

static FarPointer At(uint16_t offset) { return MakeFarPointer(HeapSegment, offset); }
static uint16_t NextOf(uint16_t block) { return FarPeekWord(At(block), 0); }
static uint16_t UnitsOf(uint16_t block) { return FarPeekWord(At(block), 2); }

static void WriteNode(uint16_t block, uint16_t next, uint16_t units) {
    FarPokeWord(At(block), 0, next);
    FarPokeWord(At(block), 2, units);
}

static uint32_t EndOf(uint16_t block) { return block + UnitsOf(block) * UnitBytes; }

static void PrepareHeap() {
    if (HeapReady) {
        return;
    }
    FarPointer memory = AllocateFarMemory(HeapParagraphs);
    HeapSegment = static_cast<uint16_t>(memory.segment + (memory.offset >> 4));
    WriteNode(0, NoBlock, HeapUnits);
    FirstFree = 0;
    HeapReady = true;
}

// A request of 0 still takes a unit, so that every block has an address of its own.
static uint16_t UnitsFor(uint16_t size) {
    uint32_t units = (static_cast<uint32_t>(size) + UnitBytes - 1) / UnitBytes;
    return static_cast<uint16_t>(units == 0 ? 1 : units);
}

uint32_t LargestFreeBlock() {
    PrepareHeap();
    uint32_t largest = 0;
    for (uint16_t block = FirstFree; block != NoBlock; block = NextOf(block)) {
        uint32_t bytes = UnitsOf(block) * UnitBytes;
        if (bytes > largest) {
            largest = bytes;
        }
    }
    return largest;
}

FarPointer AllocateBlock(uint16_t size) {
    PrepareHeap();
    uint16_t units = UnitsFor(size);
    uint16_t previous = NoBlock;
    for (uint16_t block = FirstFree; block != NoBlock; previous = block, block = NextOf(block)) {
        uint16_t available = UnitsOf(block);
        if (available < units) {
            continue;
        }
        uint16_t rest = NextOf(block);
        if (available > units) {
            rest = static_cast<uint16_t>(block + units * UnitBytes);
            WriteNode(rest, NextOf(block), static_cast<uint16_t>(available - units));
        }
        if (previous == NoBlock) {
            FirstFree = rest;
        } else {
            WriteNode(previous, rest, UnitsOf(previous));
        }
        return At(block);
    }
    RaiseRunTimeError(HeapExhausted);
}

// Joins `block` with the free block that follows it when they touch.
static void MergeWithNext(uint16_t block) {
    uint16_t next = NextOf(block);
    if (next != NoBlock && EndOf(block) == next) {
        WriteNode(block, NextOf(next), static_cast<uint16_t>(UnitsOf(block) + UnitsOf(next)));
    }
}

void ReleaseBlock(FarPointer block, uint16_t size) {
    PrepareHeap();
    uint16_t units = UnitsFor(size);
    uint16_t offset = block.offset;
    uint32_t end = offset + units * UnitBytes;
    // Releasing what was never handed out would corrupt the free list.
    if (block.segment != HeapSegment || offset % UnitBytes != 0 || end > HeapUnits * UnitBytes) {
        RaiseRunTimeError(InvalidPointer);
    }
    uint16_t previous = NoBlock;
    uint16_t next = FirstFree;
    while (next != NoBlock && next < offset) {
        previous = next;
        next = NextOf(next);
    }
    if ((previous != NoBlock && EndOf(previous) > offset) || (next != NoBlock && end > next)) {
        RaiseRunTimeError(InvalidPointer);
    }
    WriteNode(offset, next, units);
    if (previous == NoBlock) {
        FirstFree = offset;
    } else {
        WriteNode(previous, offset, UnitsOf(previous));
    }
    MergeWithNext(offset);
    if (previous != NoBlock) {
        MergeWithNext(previous);
    }
}
