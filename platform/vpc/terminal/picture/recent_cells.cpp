/*
 * Keeps a fixed number of sampled cells in one array, threaded by two sets of index links: a
 * doubly linked order of use, and a single chain for each hash bucket. Find moves a hit to the
 * newest end; Add fills free places first, then reuses the oldest, which must leave its chain and
 * the order before it enters them again.
 */
#include "platform/vpc/terminal/picture/recent_cells.h"

#include <cstring>

namespace vpc {
namespace {

// Ends a chain or the order of use; at 65535 cells the last place is 65534, so no place equals it.
const uint16_t kNone = 0xFFFF;

}  // namespace

// A bucket a cell, on average: chains stay short without a larger table.
RecentCells::RecentCells(size_t capacity) : capacity_(capacity), newest_(kNone), oldest_(kNone) {
    while ((size_t{1} << bucketBits_) < capacity_) ++bucketBits_;
    buckets_.assign(size_t{1} << bucketBits_, kNone);
    // The entries never outgrow this, so adding does not move them and a reference from Cell stays
    // valid.
    entries_.reserve(capacity_);
}

// A single bucket needs its own case, because a shift by 64 bits is undefined.
uint16_t& RecentCells::BucketOf(const uint8_t* samples) {
    uint64_t hash = 0;
    for (int k = 0; k < kSamplesPerCell; k += 8) {
        uint64_t word;
        std::memcpy(&word, samples + k, sizeof word);
        hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
    }
    // The top bits: every sample reaches them.
    return buckets_[bucketBits_ == 0 ? 0 : (hash ^ (hash >> 29)) >> (64 - bucketBits_)];
}

int RecentCells::Find(const uint8_t* samples) {
    for (uint16_t place = BucketOf(samples); place != kNone; place = entries_[place].next) {
        if (std::memcmp(entries_[place].samples, samples, kSamplesPerCell) == 0) {
            Unlink(place);
            MakeNewest(place);
            return place;
        }
    }
    return -1;
}

int RecentCells::Add(const uint8_t* samples) {
    uint16_t place;
    if (entries_.size() < capacity_) {
        place = static_cast<uint16_t>(entries_.size());
        entries_.emplace_back();
    } else {
        place = oldest_;
        // Before the new samples are copied in: Unchain finds the bucket by hashing the old ones.
        Unchain(place);
        Unlink(place);
    }
    Entry& entry = entries_[place];
    std::memcpy(entry.samples, samples, kSamplesPerCell);
    entry.cell = TerminalCell();
    uint16_t& bucket = BucketOf(samples);
    entry.next = bucket;
    bucket = place;
    MakeNewest(place);
    return place;
}

void RecentCells::Unchain(uint16_t place) {
    uint16_t* link = &BucketOf(entries_[place].samples);
    while (*link != place) link = &entries_[*link].next;
    *link = entries_[place].next;
}

void RecentCells::Unlink(uint16_t place) {
    Entry& entry = entries_[place];
    (entry.older == kNone ? oldest_ : entries_[entry.older].newer) = entry.newer;
    (entry.newer == kNone ? newest_ : entries_[entry.newer].older) = entry.older;
}

void RecentCells::MakeNewest(uint16_t place) {
    Entry& entry = entries_[place];
    entry.older = newest_;
    entry.newer = kNone;
    (newest_ == kNone ? oldest_ : entries_[newest_].newer) = place;
    newest_ = place;
}

}  // namespace vpc
