// Tests run the portable code again and again in one process, each case on a fresh virtual PC.
// This puts every global of the portable code back as the program finds it at start: zero, but
// for the few that the code itself starts otherwise.
#pragma once

namespace vpc {

void ResetPortableGlobals();

}  // namespace vpc
