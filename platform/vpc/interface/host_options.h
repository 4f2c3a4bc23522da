// The host's own options, --help, -h and --version, answered before the PC starts. Any other
// command line is the DOS program's, as it is.
#pragma once

namespace vpc {

// True when the command line is one of the host options; its answer is then on standard output.
bool AnswerHostOption(int argc, char** argv, const char* program, const char* version);

}  // namespace vpc
