// The demodulator's rows gathered into charts, one per picture it found.
#pragma once
#include <vector>

#include "demod/demodulator.h"
#include "image/bilevel_image.h"

namespace demod {

struct Chart {
    vpc::BilevelImage picture;  // 640 wide, a row per fax line, the stop signal left out
    int ioc = 576;
    int lpm = 120;
    double ppm = 0;
    bool aligned = false;  // rows begin at the line start (phasing was seen)
};

class ChartCollector {
public:
    void Take(const std::vector<Event>& events);
    // Every chart; one still coming in ends where the audio did.
    std::vector<Chart> Finish();

private:
    std::vector<Chart> charts_;
    bool open_ = false;
    int ioc_ = 576;
};

}  // namespace demod
