#pragma once

// The console's user-interface side of a run. The main thread is the user-interface thread: it
// runs a loop that ticks every 50 ms (takes a stop signal, prints the queued log lines, appends
// them to the log file, redraws the progress line) and carries out the calls the worker posts
// through callOnUiThread, which blocks the worker until the main loop has run them. Questions
// are asked there, on the terminal, after the log lines queued before them are printed.
//
// Names reach the terminal escaped (terminalText): in questions, messages and the progress line
// always, in the log lines on standard output when it is a terminal. Log lines redirected to a
// file or a pipe, and the log file, keep the names' bytes as they are.

#include "console/ResultFiles.h"
#include "console/UiCalls.h"
#include "engine/RunThread.h"
#include "model/Records.h"
#include "text/MessageIds.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vesk {

class CompareEngine;

struct ConsoleUiSettings
{
    bool quiet = false;           // no log lines on standard output
    bool showProgress = false;    // draw the progress line on standard error
    bool inputIsTerminal = false; // questions may be asked on standard input
    bool answerYes = false;       // --yes: the empty-folders question is answered Yes
    // --stop-on-extract-error with --yes: a member that cannot be extracted stops the run
    // without a question.
    bool stopOnExtractError = false;
    std::string logFile; // empty: no log file
    std::string csvFile; // empty: no CSV file; else written as the pairs come
    bool groups = false; // gather the groups of identical files (for the JSON file)
    // Destination archives: a pair stays listed only while its archive is not deleted whole at
    // the end, so the listed pairs are held until then.
    bool holdPairs = false;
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

    // The groups of identical files of the run (with groups set).
    const ResultGroups& groups() const { return m_groups; }
    // Whether the log file or the CSV file failed; the reason was printed and the run asked to
    // stop.
    bool failed() const { return m_failed; }

    void callOnUiThread(const std::function<void()>& fn) override;
    Answer showMessageBox(const std::string& text,
                          MessageBoxButtons buttons,
                          MessageBoxIcon icon) override;
    WhichToDelete showDeleteDialog(const DeleteChoice& choice) override;

private:
    void tick();
    void handleStopSignal();
    void drainQueues();
    void drawProgress();
    void clearProgress();
    void printPrompt(const std::string& text);
    // Reports a failed output-file write (kLogWriteFailed or kFileWriteFailed) and stops the run.
    void writeFailed(MessageId message, const Status& status);
    // writeFailed for the CSV file, which is then closed.
    void csvFailed(const Status& status);

    CompareEngine& m_engine;
    ConsoleUiSettings m_settings;
    std::thread::id m_uiThread;

    UiCalls m_calls;

    // Buffers of drainQueues, kept so a long run does not allocate them batch after batch.
    std::string m_text;
    std::string m_logText;
    std::string m_line;

    SamePairList m_pairs; // held with holdPairs
    ResultGroups m_groups;
    CsvWriter m_csv;
    bool m_outputIsTerminal; // standard output: log lines are escaped
    bool m_failed = false;
    bool m_progressShown = false;
    std::string m_progressLine;
};

} // namespace vesk
