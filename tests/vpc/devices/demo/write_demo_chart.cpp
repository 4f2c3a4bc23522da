// Writes the demo device's chart as a 38400-byte picture file, so that tests of the real
// programs can compare what they received with what the device broadcasts.
#include <cstdio>

#include "platform/vpc/devices/demo/weather_chart.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.fax\n", argv[0]);
        return 2;
    }
    vpc::ChartImage chart = vpc::DrawWeatherChart();
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) return 1;
    bool written = std::fwrite(chart.bits.data(), 1, chart.bits.size(), out) == chart.bits.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
