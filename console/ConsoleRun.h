#pragma once

// The whole `vesk` program behind main: arguments, checks before the run, the run itself and
// the result files. Returns the exit code.

#include <string>
#include <vector>

namespace vesk {

enum ExitCode : int
{
    kExitFinished = 0,
    kExitFailure = 1,  // a log, CSV or JSON file could not be written
    kExitRefused = 2,  // bad arguments, or a run that cannot start
    kExitStopped = 130 // Ctrl-C, SIGTERM or a Cancel answer stopped the run
};

// The help text, listing every option.
std::string usageText();

// `args` are the arguments after the program name.
int runConsole(const std::vector<std::string>& args);

} // namespace vesk
