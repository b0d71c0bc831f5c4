#include "console/ConsoleUi.h"

#include "console/ResultFiles.h"
#include "console/StopSignals.h"
#include "console/Terminal.h"
#include "engine/CompareEngine.h"
#include "model/IVeskHost.h"
#include "text/MessageIds.h"
#include "text/Messages.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace vesk {

namespace {

constexpr auto kTick = std::chrono::milliseconds(50);

// Question texts may start or end with line feeds meant for a message box.
std::string_view trimLineBreaks(std::string_view text)
{
    while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

size_t terminalColumns()
{
    winsize size = {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) {
        return size.ws_col;
    }
    return 80;
}

} // namespace

ConsoleUi::ConsoleUi(CompareEngine& engine, ConsoleUiSettings settings)
    : m_engine(engine)
    , m_settings(std::move(settings))
    , m_outputIsTerminal(::isatty(STDOUT_FILENO) == 1)
{}

ConsoleUi::~ConsoleUi() = default;

void ConsoleUi::run()
{
    m_uiThread = std::this_thread::get_id();
    if (!m_settings.csvFile.empty()) {
        if (const Status opened = m_csv.open(m_settings.csvFile); !opened) {
            csvFailed(opened);
        }
    }
    // Pairs come faster than they can be printed: the worker waits while this many wait in a
    // queue, after waking this loop to take them, so memory stays flat however many there are
    // (4,096 lines of about 200 bytes: under a MiB; four times as many cost 1.5 MiB more on a
    // tree of 20,000 files and saved a tenth of the time only where millions of lines came).
    constexpr size_t kQueued = 1 << 12;
    m_engine.logQueue().setCapacity(kQueued, [this] { m_calls.nudge(); });
    m_engine.samePairQueue().setCapacity(kQueued, [this] { m_calls.nudge(); });
    m_engine.reportPairLines = !m_settings.quiet || !m_settings.logFile.empty();
    m_engine.reportEveryPair = m_engine.reportPairLines || !m_settings.csvFile.empty();
    m_engine.prepareStart();
    // A stop signal that came before the start stops the run at once.
    handleStopSignal();
    drawProgress();

    std::unique_ptr<RunThread> worker;
    std::thread joiner;
    {
        const StopSignalsBlocked blocked;
        worker = std::make_unique<RunThread>(m_engine, *this);
        // RunThread tells nobody when it ends: this thread waits for it and wakes the loop.
        joiner = std::thread([this, thread = worker.get()] {
            thread->wait();
            m_calls.finish();
        });
    }

    auto nextTick = std::chrono::steady_clock::now() + kTick;
    for (;;) {
        const bool ended = m_calls.finished();
        if (const std::function<void()>* call = m_calls.wait(nextTick)) {
            handleStopSignal();
            drainQueues();
            clearProgress();
            (*call)();
            m_calls.done();
        }
        if (m_calls.takeNudge()) {
            drainQueues();
        }
        if (std::chrono::steady_clock::now() >= nextTick) {
            tick();
            nextTick = std::chrono::steady_clock::now() + kTick;
        }
        if (ended) {
            break;
        }
    }
    joiner.join();
    waitAndFreeWorker(worker, m_engine);
    m_engine.logQueue().setCapacity(0, {});
    m_engine.samePairQueue().setCapacity(0, {});

    drainQueues();
    // Archives deleted whole take their members' pairs with them.
    std::string archive;
    while (m_engine.deletedArchiveQueue().pop(archive)) {
        std::erase_if(m_pairs, [&](const PairRecord& p) { return p.other->path == archive; });
        if (m_settings.groups) {
            m_groups.markArchiveDeleted(archive);
        }
    }
    if (m_csv.isOpen()) {
        for (const PairRecord& pair : m_pairs) {
            if (const Status added = m_csv.add(pair); !added) {
                csvFailed(added);
                break;
            }
        }
        if (const Status closed = m_csv.close(); !closed) {
            csvFailed(closed);
        }
    }
    clearProgress();
}

void ConsoleUi::writeFailed(MessageId message, const Status& status)
{
    clearProgress();
    std::fprintf(stderr,
                 "vesk: %s %s\n",
                 messageText(message).c_str(),
                 terminalText(status.error().message()).c_str());
    m_failed = true;
    m_engine.requestStop();
}

void ConsoleUi::csvFailed(const Status& status)
{
    writeFailed(MessageId::kFileWriteFailed, status);
    m_csv.abandon();
}

void ConsoleUi::tick()
{
    handleStopSignal();
    drainQueues();
    drawProgress();
}

void ConsoleUi::handleStopSignal()
{
    if (takeStopSignal()) {
        m_engine.requestStop();
    }
}

void ConsoleUi::drainQueues()
{
    if (m_settings.groups) {
        for (const PairRecord& pair : m_engine.deletedPairQueue().takeAll()) {
            m_groups.addDeleted(pair);
        }
    }
    for (const PairRecord& pair : m_engine.samePairQueue().takeAll()) {
        if (m_settings.groups) {
            m_groups.addListed(pair);
        }
        if (m_settings.holdPairs) {
            m_pairs.push_back(pair);
        } else if (m_csv.isOpen()) {
            if (const Status added = m_csv.add(pair); !added) {
                csvFailed(added);
            }
        }
    }
    const std::deque<LogItem> items = m_engine.logQueue().takeAll();
    if (items.empty() || (m_settings.quiet && m_settings.logFile.empty())) {
        return;
    }
    // The lines are made straight into what is written: standard output's text (line feeds)
    // and the log file's (CR LF).
    std::string& text = m_text;
    std::string& logText = m_logText;
    std::string& line = m_line;
    text.clear();
    logText.clear();
    // Standard output gets the lines 64 KiB at a time, so a long batch is not held twice.
    const auto writeOut = [&] {
        clearProgress();
        std::fwrite(text.data(), 1, text.size(), stdout);
        text.clear();
    };
    for (const LogItem& item : items) {
        line.clear();
        item.appendTo(line);
        if (!m_settings.quiet) {
            // The log's own texts hold no control characters: only names are escaped.
            text += m_outputIsTerminal ? terminalText(line) : line;
            text += '\n';
            if (text.size() >= 64 * 1024) {
                writeOut();
            }
        }
        if (!m_settings.logFile.empty()) {
            logText += line;
            logText += "\r\n";
        }
    }
    if (!m_settings.quiet) {
        writeOut();
        std::fflush(stdout);
    }
    if (!m_settings.logFile.empty()) {
        if (const Status written = appendLogText(m_settings.logFile, logText); !written) {
            writeFailed(MessageId::kLogWriteFailed, written);
            m_settings.logFile.clear();
        }
    }
}

void ConsoleUi::drawProgress()
{
    if (!m_settings.showProgress) {
        return;
    }
    const std::string text = fitToColumns(progressText(m_engine.readProgress(), LocalClock::now()),
                                          terminalColumns() - 1);
    if (text.empty()) {
        clearProgress();
        return;
    }
    if (m_progressShown && text == m_progressLine) {
        return;
    }
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
    std::fflush(stderr);
    m_progressLine = text;
    m_progressShown = true;
}

void ConsoleUi::clearProgress()
{
    if (!m_progressShown) {
        return;
    }
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_progressShown = false;
}

void ConsoleUi::printPrompt(const std::string& text)
{
    clearProgress();
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

void ConsoleUi::callOnUiThread(const std::function<void()>& fn)
{
    if (std::this_thread::get_id() == m_uiThread) {
        fn();
        return;
    }
    m_calls.post(fn);
}

Answer ConsoleUi::showMessageBox(const std::string& text,
                                 MessageBoxButtons buttons,
                                 MessageBoxIcon /*icon*/)
{
    const std::string shown = terminalMessage(trimLineBreaks(text));
    if (buttons == MessageBoxButtons::Ok) {
        clearProgress();
        std::fprintf(stderr, "vesk: %s\n", shown.c_str());
        return Answer::Ok;
    }
    const bool withCancel = buttons == MessageBoxButtons::YesNoCancel;
    const Answer refusal = withCancel ? Answer::Cancel : Answer::No;
    if (m_settings.answerYes && text == messageText(MessageId::kAskDeleteEmptyFolders)) {
        return Answer::Yes;
    }
    // The only other Yes/No question: go on after a member could not be extracted?
    if (m_settings.stopOnExtractError && buttons == MessageBoxButtons::YesNo) {
        clearProgress();
        std::fprintf(stderr, "vesk: %s\nvesk: stopping (--stop-on-extract-error)\n", shown.c_str());
        return Answer::No;
    }
    if (m_failed) {
        return refusal;
    }
    if (!m_settings.inputIsTerminal) {
        // Refused at the start; should a question come anyway, nothing is guessed.
        clearProgress();
        std::fprintf(stderr,
                     "vesk: %s\nvesk: standard input is not a terminal: answered %s\n",
                     shown.c_str(),
                     withCancel ? "Cancel" : "No");
        return refusal;
    }
    for (;;) {
        printPrompt(shown + "\n" + yesNoPrompt(withCancel));
        std::string line;
        const ReadOutcome outcome = readAnswerLine(STDIN_FILENO, line);
        if (outcome != ReadOutcome::Line) {
            std::fputs("\n", stderr);
            return refusal;
        }
        if (const std::optional<Answer> answer = parseYesNoAnswer(line, withCancel)) {
            return *answer;
        }
    }
}

WhichToDelete ConsoleUi::showDeleteDialog(const DeleteChoice& choice)
{
    if (m_failed) {
        return WhichToDelete::CancelRun;
    }
    if (!m_settings.inputIsTerminal) {
        clearProgress();
        std::fprintf(stderr,
                     "vesk: %s\nvesk: standard input is not a terminal: answered Cancel\n",
                     terminalText(choice.deleteFolder + choice.deleteName).c_str());
        return WhichToDelete::CancelRun;
    }
    for (;;) {
        printPrompt(deleteChoiceText(choice));
        std::string line;
        const ReadOutcome outcome = readAnswerLine(STDIN_FILENO, line);
        if (outcome != ReadOutcome::Line) {
            std::fputs("\n", stderr);
            return WhichToDelete::CancelRun;
        }
        if (const std::optional<WhichToDelete> answer = parseDeleteAnswer(line)) {
            return *answer;
        }
    }
}

} // namespace vesk
