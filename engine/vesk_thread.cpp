/*
 * Runs a compare engine's job on a thread of its own and gives the engine a host. Host methods
 * either push items onto the engine's queues or hand a dialog to the UI thread. A question stores
 * its inputs in fields of the thread object, and the lambda passed to CallOnUiThread writes its
 * answer to another field, which the method returns once that call is back. body wires the host
 * into engine and worker before the job; WaitAndFreeWorker joins and unwires it before freeing the
 * thread.
 */
#include "engine/vesk_thread.h"

#include "engine/CompareEngine.h"
#include "text/MessageIds.h"
#include "text/Messages.h"

#include <exception>

namespace vesk {

int MapDeleteDialogResult(int modalResult)
{
    // Dialog results 1 to 7 map by position, so 1 keeps the copy, 6 deletes it, 7 deletes neither
    // and 2 to 5 cancel the run; for example, 6 reads kTable[5], kDeleteDeleteCopy.
    static constexpr int kTable[] = {kDeleteKeepCopy,
                                     kDeleteCancelRun,
                                     kDeleteCancelRun,
                                     kDeleteCancelRun,
                                     kDeleteCancelRun,
                                     kDeleteDeleteCopy,
                                     kDeleteNeither};
    // Any other result also cancels the run, which keeps the index in 0..6.
    if (modalResult < 1 || modalResult > 7) {
        return kDeleteCancelRun;
    }
    return kTable[modalResult - 1];
}

void TVeskHostImpl::Log(const std::string& text)
{
    m_thread.m_engine.logQueue().Push(LogItem{text});
}

void TVeskHostImpl::LogPair(const FileEntry& keep, const FileEntry& other)
{
    // Only the entries' addresses are queued, so both entries must outlive the log item.
    m_thread.m_engine.logQueue().Push(LogItem{{}, &keep, &other});
}

void TVeskHostImpl::AddSamePair(const PairRecord& pair)
{
    m_thread.m_engine.samePairQueue().Push(pair);
}

int TVeskHostImpl::AskYesNoCancel(const std::string& text)
{
    TVeskThread& t = m_thread;
    // The text goes through the thread object because the lambda reads it there on the UI thread.
    t.Text = text;
    t.m_ui.CallOnUiThread([&t] {
        t.Answer =
            t.m_ui.ShowMessageBox(t.Text, MessageBoxButtons::YesNoCancel, MessageBoxIcon::None);
    });
    return t.Answer;
}

int TVeskHostImpl::AskWhichToDelete(const DeleteChoice& choice)
{
    TVeskThread& t = m_thread;
    t.Choice = choice;
    t.m_ui.CallOnUiThread(
        [&t] { t.ChoiceAnswer = MapDeleteDialogResult(t.m_ui.ShowDeleteDialog(t.Choice)); });
    return t.ChoiceAnswer;
}

int TVeskHostImpl::AskDeleteEmptyFolders()
{
    TVeskThread& t = m_thread;
    t.m_ui.CallOnUiThread([&t] {
        t.Answer = t.m_ui.ShowMessageBox(MessageText(MessageId::kAskDeleteEmptyFolders),
                                         MessageBoxButtons::YesNo,
                                         MessageBoxIcon::Question);
    });
    return t.Answer;
}

int TVeskHostImpl::AskContinueAfterExtractError(const std::string& archivePath,
                                                const std::string& memberPath)
{
    TVeskThread& t = m_thread;
    t.ArchivePath = archivePath;
    t.MemberPath = memberPath;
    t.m_ui.CallOnUiThread([&t] {
        t.Answer = t.m_ui.ShowMessageBox(
            MessageText(MessageId::kAskContinueExtract, t.ArchivePath, t.MemberPath),
            MessageBoxButtons::YesNo,
            MessageBoxIcon::None);
    });
    return t.Answer;
}

void TVeskHostImpl::ShowError(const std::string& text)
{
    TVeskThread& t = m_thread;
    t.Text = text;
    t.m_ui.CallOnUiThread(
        [&t] { t.m_ui.ShowMessageBox(t.Text, MessageBoxButtons::Ok, MessageBoxIcon::None); });
}

uintptr_t TVeskHostImpl::MainWindowHandle()
{
    return m_thread.m_ui.MainWindowHandle();
}

void TVeskHostImpl::ReportScanCount(int32_t count)
{
    m_thread.m_engine.ReportScanCount(count);
}

void TVeskHostImpl::PublishProgress()
{
    m_thread.m_engine.PublishProgress();
}

TVeskThread::TVeskThread(CompareEngine& engine, IUserInterface& ui)
    : m_engine(engine)
    , m_ui(ui)
{
    // The thread starts at once, running body against the engine and UI set above.
    m_thread = std::thread([this] { body(); });
}

TVeskThread::~TVeskThread()
{
    // Destruction waits for the run, so body never outlives the members it uses.
    Wait();
}

void TVeskThread::Wait()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void TVeskThread::body()
{
    // Engine and worker get the host before RunJob, whose questions and logs go through it.
    m_engine.setHost(&m_host);
    m_engine.worker().Host = &m_host;
    m_engine.worker().OwnerWindow = m_host.MainWindowHandle();
    try {
        m_engine.RunJob();
    } catch (const std::exception& e) {
        // An exception escaping a thread would end the program: log it and end the run.
        m_host.Log(e.what());
        // After a failure the phase still ends, as stopped when a stop was asked and otherwise as
        // finished.
        m_engine.SetPhase(m_engine.stopRequested() ? kPhaseStopped : kPhaseFinished);
    } catch (...) {
        m_engine.SetPhase(m_engine.stopRequested() ? kPhaseStopped : kPhaseFinished);
    }
}

void WaitAndFreeWorker(std::unique_ptr<TVeskThread>& worker, CompareEngine& engine)
{
    if (!worker) {
        return;
    }
    worker->Wait();
    // Pointers to the thread's host are cleared after the join and before reset destroys it.
    engine.setHost(nullptr);
    engine.worker().Host = nullptr;
    worker.reset();
}

} // namespace vesk
