// Real speech, as a receiver hears an announcer between charts: made by espeak-ng, at our rate.
#pragma once
#include <string>
#include <vector>

namespace demod {

// Empty, with the reason in `error`, when espeak-ng is missing or fails. `folder` holds the
// synthesiser's file.
std::vector<float> Speech(const std::string& folder, int sampleRate, std::string* error);

}  // namespace demod
