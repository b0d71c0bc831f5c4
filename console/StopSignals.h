#pragma once

// Ctrl-C (SIGINT) and SIGTERM ask the run to stop, like the Stop button. The handler only sets
// a flag; the main loop takes it and calls the engine's requestStop, so a second signal while
// stopping just asks again. Only the main thread takes these signals: the worker threads start
// with them blocked, so their file calls are never interrupted.

#include <csignal>

namespace vesk {

// Installs the handler for SIGINT and SIGTERM (system calls restarted), then unblocks both in
// the calling thread: a signal that arrived while they were blocked (a blocked mask inherited
// from the parent) is taken at this point.
void installStopSignals();

// Whether a stop signal arrived since the last call; clears the flag.
bool takeStopSignal();
// Whether a stop signal is waiting, without clearing it.
bool stopSignalPending();

// Blocks SIGINT and SIGTERM in the calling thread for its lifetime, so threads created
// meanwhile start with them blocked; the previous mask comes back at the end.
class StopSignalsBlocked
{
public:
    StopSignalsBlocked();
    ~StopSignalsBlocked();
    StopSignalsBlocked(const StopSignalsBlocked&) = delete;
    StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

private:
    sigset_t m_previous;
};

} // namespace vesk
