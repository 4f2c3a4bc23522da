// The cells chafa chose, remembered by their samples: a remembered cell must be the one chafa
// picks for those samples when asked afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/vpc/terminal/picture/cell_sampler.h"
#include "platform/vpc/terminal/picture/chafa_symbols.h"

namespace vpc {
namespace {

using Samples = std::vector<uint8_t>;

// Each of `samples` in turn, then finished.
std::vector<TerminalCell> PickAll(ChafaSymbols& symbols, const std::vector<const Samples*>& samples) {
    std::vector<TerminalCell> cells(samples.size());
    for (size_t k = 0; k < samples.size(); ++k) symbols.Pick(samples[k]->data(), &cells[k]);
    symbols.Finish();
    return cells;
}

TerminalCell PickedAfresh(const Samples& samples) {
    ChafaSymbols symbols;
    return PickAll(symbols, {&samples})[0];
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
    std::vector<const Samples*> once;
    for (const Samples& samples : cells) once.push_back(&samples);
    std::vector<const Samples*> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());

    ChafaSymbols symbols;
    std::vector<TerminalCell> first = PickAll(symbols, twice);
    std::vector<TerminalCell> again = PickAll(symbols, once);
    for (size_t k = 0; k < cells.size(); ++k) {
        TerminalCell afresh = PickedAfresh(cells[k]);
        EXPECT_EQ(first[k], afresh) << "cell " << k << ", first time";
        EXPECT_EQ(first[k + cells.size()], afresh) << "cell " << k << ", twice in one pick";
        EXPECT_EQ(again[k], afresh) << "cell " << k << ", remembered";
    }
}

// More cells than are remembered, finished after each draw's worth or only at the end: those
// forgotten are asked afresh, those still known are what chafa chose the first time.
TEST(ChafaSymbolsTest, CellsPastWhatIsRememberedAreStillChafasChoice) {
    std::mt19937 random(11);
    std::vector<Samples> cells(6000, Samples(kSamplesPerCell));
    for (Samples& samples : cells) {
        for (uint8_t& level : samples) level = random() & 1 ? 255 : 0;
    }
    for (size_t draw : {size_t{250}, cells.size()}) {
        auto pickAll = [draw](ChafaSymbols& symbols, const std::vector<Samples>& cells) {
            std::vector<TerminalCell> picked;
            for (size_t first = 0; first < cells.size(); first += draw) {
                std::vector<const Samples*> some;
                for (size_t k = first; k < std::min(first + draw, cells.size()); ++k) {
                    some.push_back(&cells[k]);
                }
                std::vector<TerminalCell> drawn = PickAll(symbols, some);
                picked.insert(picked.end(), drawn.begin(), drawn.end());
            }
            return picked;
        };
        ChafaSymbols symbols;
        std::vector<TerminalCell> first = pickAll(symbols, cells);
        // Every other cell from the newest end, the rest from the oldest: each draw meets cells
        // still known and cells forgotten.
        auto original = [&](size_t k) { return k % 2 ? k / 2 : cells.size() - 1 - k / 2; };
        std::vector<Samples> mixed;
        for (size_t k = 0; k < cells.size(); ++k) mixed.push_back(cells[original(k)]);
        std::vector<TerminalCell> again = pickAll(symbols, mixed);
        for (size_t k = 0; k < cells.size(); ++k) {
            EXPECT_EQ(again[k], first[original(k)]) << "cell " << original(k) << ", draws of " << draw;
        }
    }
}

}  // namespace
}  // namespace vpc
