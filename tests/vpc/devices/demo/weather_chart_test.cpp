#include <gtest/gtest.h>

#include "platform/vpc/devices/demo/weather_chart.h"

namespace vpc {
namespace {

bool Black(const ChartImage& chart, int x, int y) {
    return !chart.White(x, y);
}

double BlackShareOfColumn(const ChartImage& chart, int x) {
    int black = 0;
    for (int y = kChartMapTop; y <= kChartMapBottom; ++y) black += Black(chart, x, y);
    return double(black) / (kChartMapBottom - kChartMapTop + 1);
}

double BlackShareOfRow(const ChartImage& chart, int y) {
    int black = 0;
    for (int x = kChartMapLeft; x <= kChartMapRight; ++x) black += Black(chart, x, y);
    return double(black) / (kChartMapRight - kChartMapLeft + 1);
}

TEST(WeatherChart, GridLinesStandWhereTheMapPutsThem) {
    const ChartImage chart = DrawWeatherChart();
    for (int longitude = kChartWestLongitude; longitude <= kChartEastLongitude;
         longitude += kChartGridStep) {
        int x = ChartColumnOfLongitude(longitude);
        EXPECT_GT(BlackShareOfColumn(chart, x), 0.8) << longitude;
        // Between the lines the chart is mostly white paper.
        if (longitude < kChartEastLongitude) {
            EXPECT_LT(BlackShareOfColumn(chart, x + 5), 0.3);
        }
    }
    for (int latitude = kChartSouthLatitude; latitude <= kChartNorthLatitude;
         latitude += kChartGridStep) {
        int y = ChartRowOfLatitude(latitude);
        EXPECT_GT(BlackShareOfRow(chart, y), 0.8) << latitude;
        if (latitude < kChartNorthLatitude) {
            EXPECT_LT(BlackShareOfRow(chart, y - 5), 0.3);
        }
    }
}

TEST(WeatherChart, IsWhitePaperWithInkInTheTitleAndIsTheSameEveryTime) {
    const ChartImage chart = DrawWeatherChart();
    int black = 0, titleBlack = 0;
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < PictureWidth; ++x) {
            black += Black(chart, x, y);
            if (y > 10 && y < kChartMapTop - 14 && x > kChartMapLeft + 4 && x < kChartMapRight - 4)
                titleBlack += Black(chart, x, y);
        }
    EXPECT_GT(black, PictureWidth * PictureHeight / 25);
    EXPECT_LT(black, PictureWidth * PictureHeight / 4);
    EXPECT_GT(titleBlack, 500);

    EXPECT_EQ(DrawWeatherChart().bits, chart.bits);
    uint32_t hash = 2166136261u;  // FNV-1a
    for (uint8_t byte : chart.bits) hash = (hash ^ byte) * 16777619u;
    EXPECT_EQ(hash, 1697395848u);
}

}  // namespace
}  // namespace vpc
