// The cells chafa chose for the samples met most lately, up to a fixed number of them: a new one
// takes the place of the one used least lately. Flat, with its links as small indices, so that a
// cell costs little more than its 64 samples.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/vpc/terminal/picture/cell_sampler.h"
#include "platform/vpc/terminal/picture/terminal_cells.h"

namespace vpc {

class RecentCells {
public:
    // At most 65535 cells.
    explicit RecentCells(size_t capacity);

    // The place of the cell held for `samples` (kSamplesPerCell bytes), now the one used most
    // lately; -1 when none is held.
    int Find(const uint8_t* samples);

    // Holds `samples`, not held yet, as the one used most lately, in the place of the one used
    // least lately when full; returns the place, whose cell is the caller's to fill in. A place
    // stays the same cell's until it is taken by another.
    int Add(const uint8_t* samples);

    TerminalCell& Cell(int place) { return entries_[place].cell; }
    const uint8_t* SamplesOf(int place) const { return entries_[place].samples; }

private:
    struct Entry {
        uint8_t samples[kSamplesPerCell];
        TerminalCell cell;
        uint16_t older, newer;  // the order of use
        uint16_t next;          // in the same bucket
    };

    uint16_t& BucketOf(const uint8_t* samples);
    void Unchain(uint16_t place);
    void Unlink(uint16_t place);
    void MakeNewest(uint16_t place);

    size_t capacity_;
    std::vector<Entry> entries_;
    std::vector<uint16_t> buckets_;
    int bucketBits_ = 0;
    uint16_t newest_, oldest_;
};

}  // namespace vpc
