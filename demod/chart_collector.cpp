#include "demod/chart_collector.h"

#include <algorithm>

namespace demod {

void ChartCollector::Take(const std::vector<Event>& events) {
    for (const Event& event : events) {
        switch (event.kind) {
            case Event::Kind::kStart: ioc_ = event.ioc; break;
            case Event::Kind::kPicture: {
                Chart chart;
                chart.picture = vpc::MakeBilevelImage(kRowSamples, 0, true);
                chart.ioc = ioc_;
                chart.lpm = event.lpm;
                chart.ppm = event.ppm;
                chart.aligned = event.aligned;
                charts_.push_back(chart);
                open_ = true;
                break;
            }
            case Event::Kind::kRow:
                if (!open_) break;
                charts_.back().picture.bits.insert(charts_.back().picture.bits.end(),
                                                   event.row.begin(), event.row.end());
                ++charts_.back().picture.height;
                break;
            case Event::Kind::kStop:
                if (!open_) break;
                vpc::BilevelImage& picture = charts_.back().picture;
                picture.height = std::max(0, picture.height - event.rowsInStop);
                picture.bits.resize(size_t(picture.height) * picture.BytesPerRow());
                open_ = false;
                break;
        }
    }
}

std::vector<Chart> ChartCollector::Finish() {
    open_ = false;
    return charts_;
}

}  // namespace demod
