// The cells chafa chose, remembered by their samples: a remembered cell must be the one chafa
// picks for those samples when asked afresh.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/vpc/terminal/picture/cell_sampler.h"
#include "platform/vpc/terminal/picture/chafa_symbols.h"

namespace vpc {
namespace {

using Samples = std::vector<uint8_t>;

TerminalCell PickedAfresh(const Samples& samples) {
    ChafaSymbols symbols;
    TerminalCell cell;
    symbols.Pick({samples.data()}, &cell);
    return cell;
}

Samples Filled(uint8_t level) { return Samples(kSamplesPerCell, level); }

Samples Lines(int every) {
    Samples samples(kSamplesPerCell, 255);
    for (int k = 0; k < kSamplesPerCell; ++k) {
        if ((k / 8) % every == 0) samples[k] = 0;
    }
    return samples;
}

// For every sample, two cells that differ in that sample alone and that chafa shows differently,
// so that remembering them by fewer than all their samples mixes them up.
std::vector<Samples> PairsApartInEachSample() {
    std::mt19937 random(7);
    std::vector<Samples> pairs;
    for (int sample = 0; sample < kSamplesPerCell; ++sample) {
        bool found = false;
        for (int attempt = 0; attempt < 100 && !found; ++attempt) {
            Samples first(kSamplesPerCell);
            for (uint8_t& level : first) level = random() & 1 ? 255 : 0;
            Samples second = first;
            second[sample] ^= 255;
            if (PickedAfresh(first) != PickedAfresh(second)) {
                pairs.push_back(first);
                pairs.push_back(second);
                found = true;
            }
        }
        EXPECT_TRUE(found) << "no pair of cells apart in sample " << sample;
    }
    return pairs;
}

TEST(ChafaSymbolsTest, RememberedCellsAreWhatChafaPicksAfresh) {
    std::vector<Samples> cells = PairsApartInEachSample();
    for (const Samples& flat : {Filled(0), Filled(255), Filled(128), Lines(2), Lines(4)}) {
        cells.push_back(flat);
    }
    // Each cell twice in one go, so that the same samples meet within one pick too.
    std::vector<const uint8_t*> once;
    for (const Samples& samples : cells) once.push_back(samples.data());
    std::vector<const uint8_t*> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());

    ChafaSymbols symbols;
    std::vector<TerminalCell> first(twice.size()), again(once.size());
    symbols.Pick(twice, first.data());
    symbols.Pick(once, again.data());
    for (size_t k = 0; k < cells.size(); ++k) {
        TerminalCell afresh = PickedAfresh(cells[k]);
        EXPECT_EQ(first[k], afresh) << "cell " << k << ", first time";
        EXPECT_EQ(first[k + cells.size()], afresh) << "cell " << k << ", twice in one pick";
        EXPECT_EQ(again[k], afresh) << "cell " << k << ", remembered";
    }
}

}  // namespace
}  // namespace vpc
