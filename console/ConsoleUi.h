#pragma once

// The console's user-interface side of a run. The main thread is the user-interface thread: it
// runs a loop that ticks every 50 ms (takes a stop signal, prints the queued log lines, appends
// them to the log file, redraws the progress line) and carries out the calls the worker posts
// through CallOnUiThread, which blocks the worker until the main loop has run them. Questions
// are asked there, on the terminal, after the log lines queued before them are printed.
//
// Names reach the terminal escaped (terminalText): in questions, messages and the progress line
// always, in the log lines on standard output when it is a terminal. Log lines redirected to a
// file or a pipe, and the log file, keep the names' bytes as they are.

#include "console/ResultFiles.h"
#include "console/UiCalls.h"
#include "engine/Records.h"
#include "engine/vesk_thread.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vesk {

class CompareEngine;

struct ConsoleUiSettings
{
    bool Quiet = false;           // no log lines on standard output
    bool ShowProgress = false;    // draw the progress line on standard error
    bool InputIsTerminal = false; // questions may be asked on standard input
    bool AnswerYes = false;       // --yes: the empty-folders question is answered Yes
    // --stop-on-extract-error with --yes: a member that cannot be extracted stops the run
    // without a question.
    bool StopOnExtractError = false;
    std::string LogFile; // empty: no log file
};

class ConsoleUi final : public IUserInterface
{
public:
    ConsoleUi(CompareEngine& engine, ConsoleUiSettings settings);
    ~ConsoleUi() override;
    ConsoleUi(const ConsoleUi&) = delete;
    ConsoleUi& operator=(const ConsoleUi&) = delete;

    // Starts the engine's job on a worker thread and runs the loop until that thread has ended,
    // then prints what is left in the queues. Call on the main thread, once.
    void run();

    // The identical pairs the run reported, in order.
    const SamePairList& pairs() const { return m_pairs; }
    // The pairs of archives deleted as a whole (destination-archive mode), taken out of
    // pairs() at the end of the run.
    const SamePairList& deletedArchivePairs() const { return m_deletedArchivePairs; }
    // Whether the log file failed; the reason was printed and the run asked to stop.
    bool failed() const { return m_failed; }

    void CallOnUiThread(const std::function<void()>& fn) override;
    int ShowMessageBox(const std::string& text,
                       MessageBoxButtons buttons,
                       MessageBoxIcon icon) override;
    int ShowDeleteDialog(const DeleteChoice& choice) override;
    uintptr_t MainWindowHandle() override { return 0; }

private:
    void tick();
    void handleStopSignal();
    void drainQueues();
    void drawProgress();
    void clearProgress();
    void printPrompt(const std::string& text);

    CompareEngine& m_engine;
    ConsoleUiSettings m_settings;
    std::thread::id m_uiThread;

    UiCalls m_calls;

    SamePairList m_pairs;
    SamePairList m_deletedArchivePairs;
    bool m_outputIsTerminal; // standard output: log lines are escaped
    bool m_failed = false;
    bool m_progressShown = false;
    std::string m_progressLine;
};

} // namespace vesk
