#pragma once

// Runs the built `vesk` program as a child process for the console tests: standard input from
// /dev/null (never a terminal), standard output and error captured, the test's environment
// (HOME, XDG folders and TMPDIR set by CTest) inherited with the changes asked for.

#include <csignal>
#include <string>
#include <vector>

namespace vesk::test {

struct VeskRun
{
    std::vector<std::string> args;
    std::string cwd;              // empty: the test's own
    std::vector<std::string> env; // "NAME=value" entries replacing the inherited ones
    // Signals raised in the child, blocked, just before it starts the program: they are
    // pending from its first instruction on, whatever the timing of the machine.
    std::vector<int> pendingSignals;
    bool stderrOnTerminal = false; // standard error is a pseudo-terminal
    // Standard output is a pseudo-terminal that passes the bytes unchanged (no CR added before
    // a line feed).
    bool stdoutOnTerminal = false;
    // Standard input is a pseudo-terminal on which this text has been typed.
    bool stdinOnTerminal = false;
    std::string terminalInput;
};

struct VeskResult
{
    int exitCode = -1;  // -1 when the child did not exit normally
    int termSignal = 0; // the signal that ended it, if any
    std::string out;
    std::string err;
};

VeskResult runVesk(const VeskRun& run);

// Shorthand with default settings.
VeskResult runVesk(const std::vector<std::string>& args);

// The lines of a text split at "\n" (a last line without one included).
std::vector<std::string> linesOf(const std::string& text);

} // namespace vesk::test
