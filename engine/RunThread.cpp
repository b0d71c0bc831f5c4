/*
 * Runs one comparison job on its own thread and passes the engine's host callbacks to the front
 * end. Log lines and pairs go into the engine's queues. Each question copies its arguments into
 * RunThread fields, resets the answer, then blocks in callOnUiThread while a lambda reads those
 * fields and stores the result. The constructor starts the thread at once, and waitAndFreeWorker
 * joins it before clearing the engine's host pointers.
 */
#include "engine/RunThread.h"

#include "engine/CompareEngine.h"
#include "text/MessageIds.h"
#include "text/Messages.h"

#include <exception>

namespace vesk {

void UiThreadHost::log(const std::string& text)
{
    m_thread.m_engine.logQueue().push(LogItem{text});
}

void UiThreadHost::logPair(const FileEntry& keep, const FileEntry& other)
{
    // Empty text plus the addresses of keep and other, not copies of the entries.
    m_thread.m_engine.logQueue().push(LogItem{{}, &keep, &other});
}

void UiThreadHost::addSamePair(const PairRecord& pair)
{
    m_thread.m_engine.samePairQueue().push(pair);
}

Answer UiThreadHost::askYesNoCancel(const std::string& text)
{
    RunThread& t = m_thread;
    t.m_text = text;
    t.m_answer = Answer::Cancel;
    // Capturing t by reference works because callOnUiThread returns only after the lambda has run,
    // so the worker stays blocked and the fields stay unchanged meanwhile.
    t.m_ui.callOnUiThread([&t] {
        t.m_answer =
            t.m_ui.showMessageBox(t.m_text, MessageBoxButtons::YesNoCancel, MessageBoxIcon::None);
    });
    return t.m_answer;
}

WhichToDelete UiThreadHost::askWhichToDelete(const DeleteChoice& choice)
{
    RunThread& t = m_thread;
    t.m_choice = choice;
    t.m_choiceAnswer = WhichToDelete::CancelRun;
    t.m_ui.callOnUiThread([&t] { t.m_choiceAnswer = t.m_ui.showDeleteDialog(t.m_choice); });
    return t.m_choiceAnswer;
}

Answer UiThreadHost::askDeleteEmptyFolders()
{
    RunThread& t = m_thread;
    t.m_answer = Answer::Cancel;
    t.m_ui.callOnUiThread([&t] {
        t.m_answer = t.m_ui.showMessageBox(messageText(MessageId::kAskDeleteEmptyFolders),
                                           MessageBoxButtons::YesNo,
                                           MessageBoxIcon::Question);
    });
    return t.m_answer;
}

Answer UiThreadHost::askContinueAfterExtractError(const std::string& archivePath,
                                                  const std::string& memberPath)
{
    RunThread& t = m_thread;
    t.m_archivePath = archivePath;
    t.m_memberPath = memberPath;
    t.m_answer = Answer::Cancel;
    t.m_ui.callOnUiThread([&t] {
        t.m_answer = t.m_ui.showMessageBox(
            messageText(MessageId::kAskContinueExtract, t.m_archivePath, t.m_memberPath),
            MessageBoxButtons::YesNo,
            MessageBoxIcon::None);
    });
    return t.m_answer;
}

void UiThreadHost::showError(const std::string& text)
{
    RunThread& t = m_thread;
    t.m_text = text;
    t.m_ui.callOnUiThread(
        [&t] { t.m_ui.showMessageBox(t.m_text, MessageBoxButtons::Ok, MessageBoxIcon::None); });
}

void UiThreadHost::reportScanCount(int32_t count)
{
    m_thread.m_engine.reportScanCount(count);
}

void UiThreadHost::publishProgress()
{
    m_thread.m_engine.publishProgress();
}

RunThread::RunThread(CompareEngine& engine, IUserInterface& ui)
    : m_engine(engine)
    , m_ui(ui)
{
    // Started in the body, after every member, m_host included, has been constructed.
    m_thread = std::thread([this] { body(); });
}

RunThread::~RunThread()
{
    wait();
}

void RunThread::wait()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void RunThread::body()
{
    // Both hosts are set before runJob, so every callback of the run goes through m_host.
    m_engine.setHost(&m_host);
    m_engine.worker().setHost(&m_host);
    try {
        m_engine.runJob();
    } catch (const std::exception& e) {
        // An exception escaping a thread would end the program: log it and end the run.
        m_host.log(e.what());
        // After a failure the phase becomes Stopped if a stop was requested, otherwise Finished,
        // so the front end still sees the run end.
        m_engine.setPhase(m_engine.stopRequested() ? kPhaseStopped : kPhaseFinished);
    } catch (...) {
        m_engine.setPhase(m_engine.stopRequested() ? kPhaseStopped : kPhaseFinished);
    }
}

void waitAndFreeWorker(std::unique_ptr<RunThread>& worker, CompareEngine& engine)
{
    if (!worker) {
        return;
    }
    worker->wait();
    // Cleared only after the join, so no callback can reach the host that reset frees.
    engine.setHost(nullptr);
    engine.worker().setHost(nullptr);
    worker.reset();
}

} // namespace vesk
