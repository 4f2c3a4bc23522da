// The cells held by their samples: the ones used last stay, each place keeps its own cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <vector>

#include "platform/vpc/terminal/picture/recent_cells.h"

namespace vpc {
namespace {

using Samples = std::vector<uint8_t>;

// Cell `id`: one sample raised, so that any two differ in a sample or two only.
Samples Raised(int id) {
    Samples samples(kSamplesPerCell, 0);
    samples[id % kSamplesPerCell] = static_cast<uint8_t>(1 + id / kSamplesPerCell);
    return samples;
}

TEST(RecentCellsTest, AReusedCellOutlastsTheOnesAddedBeforeIt) {
    RecentCells recent(3);
    for (int id : {0, 1, 2}) recent.Add(Raised(id).data());
    ASSERT_GE(recent.Find(Raised(0).data()), 0);
    recent.Add(Raised(3).data());
    EXPECT_LT(recent.Find(Raised(1).data()), 0) << "the one used least lately gives way";
    for (int id : {0, 2, 3}) EXPECT_GE(recent.Find(Raised(id).data()), 0) << "cell " << id;
}

// Against a plain list in the order of use, over many finds and adds of near-alike cells.
TEST(RecentCellsTest, HoldsExactlyTheCellsUsedLast) {
    const size_t capacity = 50;
    RecentCells recent(capacity);
    std::list<int> used;  // the latest first
    std::mt19937 random(3);
    for (int step = 0; step < 20000; ++step) {
        int id = static_cast<int>(random() % 200);
        Samples samples = Raised(id);
        auto earlier = std::find(used.begin(), used.end(), id);
        int place = recent.Find(samples.data());
        ASSERT_EQ(place >= 0, earlier != used.end()) << "cell " << id << ", step " << step;
        if (place >= 0) {
            EXPECT_EQ(recent.Cell(place).glyph, static_cast<char32_t>(id)) << "step " << step;
            used.erase(earlier);
        } else {
            place = recent.Add(samples.data());
            recent.Cell(place).glyph = static_cast<char32_t>(id);
            if (used.size() == capacity) used.pop_back();
        }
        used.push_front(id);
    }
}

}  // namespace
}  // namespace vpc
