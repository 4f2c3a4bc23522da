// A program that only polls LSR, with nothing plugged in, on the program clock: the host must
// sleep rather than spin. Fails above 1% of one core.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include "platform/vpc/machine/machine.h"

namespace {

using namespace vpc;

double CpuSeconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double WallSeconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

void PollLsrWithNothingPlugged(benchmark::State& state) {
    constexpr double kSeconds = 20.0;
    constexpr double kMostCpu = 0.01;
    MachineOptions options;
    options.manualClock = false;
    Machine machine(options);
    machine.AddUart(StandardComPort(1), nullptr);
    for (auto _ : state) {
        double cpuStart = CpuSeconds();
        double wallStart = WallSeconds();
        uint64_t polls = 0;
        while (WallSeconds() - wallStart < kSeconds) {
            for (int n = 0; n < 256; ++n) benchmark::DoNotOptimize(machine.PortRead(0x3FD));
            polls += 256;
        }
        double share = (CpuSeconds() - cpuStart) / (WallSeconds() - wallStart);
        state.counters["cpu_percent"] = share * 100;
        state.counters["polls_per_s"] = polls / kSeconds;
        state.counters["machine_s"] = machine.Now() / 1e9;
        if (share > kMostCpu) state.SkipWithError("more than 1% of one core");
    }
}
BENCHMARK(PollLsrWithNothingPlugged)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
