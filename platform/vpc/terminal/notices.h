// What the host has to tell the user about the virtual PC's surroundings (a cable that cannot
// be opened, a device unplugged), kept out of the PC's own screen: while the screen is shown, in
// the terminal's title and on a line below the 80x25 screen; otherwise, and again once the
// screen is put back, on standard error.
#pragma once
#include <cstdint>
#include <string>

namespace vpc {

// Sets the notice of `topic` (one per source, e.g. a serial port), or with an empty text takes
// it back. Notices set before the terminal is opened wait to be shown by it.
void SetNotice(int topic, const std::string& text);
// The notices in force, in the order of their topics, as one line; empty for none.
std::string NoticeLine();
// Changes with every SetNotice that changed something.
uint64_t NoticesGeneration();

// The screen shows the notices from now on.
void ShowNoticesOnScreen();
// Standard error takes them from now on, starting with those in force.
void WriteNoticesToStandardError();

}  // namespace vpc
