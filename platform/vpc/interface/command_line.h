// The program's command line as DOS gives it: one tail, the arguments joined by blanks.
#pragma once

namespace vpc {

void SetCommandLine(int argc, char** argv);

}  // namespace vpc
