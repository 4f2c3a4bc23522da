#include "demod/chart_collector.h"

#include <algorithm>
#include <utility>

#include "demod/chart_lines.h"

namespace demod {

image::BilevelImage Chart::Rows() const {
    return image::ScaleAndSlice(grey, kRowSamples, grey.height);
}

std::vector<Chart> ChartCollector::Take(const std::vector<Event>& events,
                                        const Demodulator& demodulator) {
    std::vector<Chart> ended;
    for (const Event& event : events) {
        switch (event.kind) {
            case Event::Kind::kStart: break;
            case Event::Kind::kPicture: {
                if (std::optional<Chart> chart = Finish()) ended.push_back(std::move(*chart));
                open_.emplace();
                open_->grey = image::MakeGreyImage(LineSamples(event.ioc), 0, 255);
                open_->ioc = event.ioc;
                open_->lpm = event.lpm;
                open_->ppm = event.ppm;
                open_->aligned = event.aligned;
                open_->seconds = event.seconds;
                snrSum_ = 0;
                snrCount_ = 0;
                break;
            }
            case Event::Kind::kRow:
                if (!open_) break;
                open_->grey.pixels.insert(open_->grey.pixels.end(), event.line.begin(),
                                          event.line.end());
                ++open_->grey.height;
                break;
            case Event::Kind::kStop:
                if (!open_) break;
                if (event.dropped) {
                    open_.reset();
                    break;
                }
                image::GreyImage& grey = open_->grey;
                grey.height = std::max(0, grey.height - event.rowsInStop);
                grey.pixels.resize(size_t(grey.height) * grey.width);
                ended.push_back(*Finish());
                break;
        }
        if (open_ && event.kind != Event::Kind::kStop) {
            open_->ppm = demodulator.ClockErrorPpm();
            open_->carrierHz = demodulator.CarrierOffsetHz();
        }
    }
    if (open_ && !std::isnan(demodulator.SnrDb())) {
        snrSum_ += demodulator.SnrDb();
        open_->snrDb = snrSum_ / ++snrCount_;
    }
    return ended;
}

std::optional<Chart> ChartCollector::Finish() {
    std::optional<Chart> chart = std::move(open_);
    open_.reset();
    return chart;
}

}  // namespace demod
