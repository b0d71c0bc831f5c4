/*
 * Holds the stop flag that the signal handler sets and the main loop reads, and manages the signal
 * mask. installStopSignals sets the handler and unblocks both signals; StopSignalsBlocked masks
 * them around thread creation.
 */
#include "console/StopSignals.h"

#include <pthread.h>

namespace vesk {

namespace {

// volatile sig_atomic_t is the type a signal handler may write and the interrupted code may read.
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void onStopSignal(int)
{
    g_stopSignal = 1;
}

sigset_t stopSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void installStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    const sigset_t set = stopSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

bool takeStopSignal()
{
    if (g_stopSignal == 0) {
        return false;
    }
    g_stopSignal = 0;
    return true;
}

bool stopSignalPending()
{
    return g_stopSignal != 0;
}

StopSignalsBlocked::StopSignalsBlocked()
{
    const sigset_t set = stopSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &m_previous);
}

StopSignalsBlocked::~StopSignalsBlocked()
{
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

} // namespace vesk
