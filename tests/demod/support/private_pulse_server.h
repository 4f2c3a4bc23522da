// A PulseAudio server of our own, for as long as the object lives: one null sink, "fax", whose
// monitor hears what is played into it. This process's clients find it (PULSE_SERVER), and
// nothing of the user's own sound set-up is touched.
#pragma once
#include <string>

#include "tests/support/temporary_folder.h"

namespace demod {

class PrivatePulseServer {
public:
    // Running() tells whether it came up (PulseAudio may not be installed).
    PrivatePulseServer();
    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    bool Running() const { return running_; }
    // Plays an audio file into the sink, in the background; a second call stops the first.
    void Play(const std::string& path);

private:
    TemporaryFolder folder_{"nimbo-pulse"};  // its state, its socket and the players' pids
    bool running_ = false;
};

}  // namespace demod
