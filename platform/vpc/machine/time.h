// Time on the virtual PC, in nanoseconds since the machine was built.
#pragma once
#include <cstdint>

namespace vpc {

using Nanos = uint64_t;
constexpr Nanos kNever = UINT64_MAX;
constexpr Nanos kMicrosecond = 1000;
constexpr Nanos kMillisecond = 1000 * kMicrosecond;
constexpr Nanos kSecond = 1000 * kMillisecond;

}  // namespace vpc
