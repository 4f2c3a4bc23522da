// A property a harness holds every input to: when it fails, the run ends as a crash, which
// libFuzzer keeps as the failing input and the replay test reports with its file.
#pragma once
#include <cstdlib>

inline void Check(bool holds) {
    if (!holds) std::abort();
}
