#include "tests/demod/support/demo_chart.h"

#include <algorithm>

#include "platform/host/cabling/weather_chart.h"

namespace demod {

vpc::BilevelImage DemoChartRows(int first, int count) {
    const vpc::ChartImage chart = vpc::DrawWeatherChart();
    vpc::BilevelImage image = vpc::MakeBilevelImage(vpc::kCanvasWidth, count, true);
    const size_t rowBytes = image.BytesPerRow();
    std::copy_n(chart.begin() + first * rowBytes, count * rowBytes, image.bits.begin());
    return image;
}

}  // namespace demod
