// Which kind of picture the user's terminal can show, and how we find out.
#pragma once
#include <string>

#include "platform/vpc/settings.h"

namespace vpc {

enum class PictureMode { Symbols, Sixel, Kitty };

// What the environment alone settles. Returns false when only asking the terminal can tell
// (an ordinary terminal that may or may not have sixel graphics); `mode` is then Symbols.
// NIMBO_PICTURE=symbols|sixel|kitty overrides everything.
bool ModeFromEnvironment(const EnvironmentLookup& lookup, PictureMode* mode);

// True when a primary device attributes answer (ESC [ ? 62 ; 4 ; ... c) lists sixel (4).
bool AnswerListsSixel(const std::string& answer);

// Sends the primary device attributes request to the terminal on `fd` and collects the answer
// until its final 'c' or until `timeoutMs` passes. Empty when nothing came back.
std::string QueryDeviceAttributes(int fd, int timeoutMs);

// The environment first, then, on a terminal where it is safe, the query.
PictureMode DetectPictureMode(int terminalFd, const EnvironmentLookup& environment);

}  // namespace vpc
