#pragma once

// The worker thread of a run and the host it gives the engine. Log lines and identical pairs
// go straight into the engine's queues; every question and error box is carried out on the
// user-interface thread through the front end's IUserInterface while the worker waits.

#include "model/IVeskHost.h"
#include "model/Records.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace vesk {

class CompareEngine;
class RunThread;

enum class MessageBoxButtons
{
    Ok,
    YesNo,
    YesNoCancel
};

enum class MessageBoxIcon
{
    None,
    Question
};

// What a front end provides: a blocking call onto its user-interface thread and the boxes it
// shows there. The console answers on the terminal, the desktop program with its windows.
class IUserInterface
{
public:
    virtual ~IUserInterface() = default;
    // Runs fn on the user-interface thread and returns once it has run.
    virtual void callOnUiThread(const std::function<void()>& fn) = 0;
    // A message box with the caption "VeskWin"; returns the button pressed, Answer::Cancel
    // when it was closed otherwise. Called on the user-interface thread.
    virtual Answer
    showMessageBox(const std::string& text, MessageBoxButtons buttons, MessageBoxIcon icon) = 0;
    // The delete confirmation shown modally: the upper Delete button deletes the copy the rules
    // chose to keep (WhichToDelete::KeepCopy), the lower one the other; closed without a choice
    // it cancels the run. Called on the user-interface thread.
    virtual WhichToDelete showDeleteDialog(const DeleteChoice& choice) = 0;
};

// The host a RunThread gives the engine: log lines and pairs go into the engine's queues,
// questions and error boxes onto the user-interface thread.
class UiThreadHost final : public IVeskHost
{
public:
    explicit UiThreadHost(RunThread& thread)
        : m_thread(thread)
    {}

    void log(const std::string& text) override;
    void logPair(const FileEntry& keep, const FileEntry& other) override;
    void addSamePair(const PairRecord& pair) override;
    Answer askYesNoCancel(const std::string& text) override;
    WhichToDelete askWhichToDelete(const DeleteChoice& choice) override;
    Answer askDeleteEmptyFolders() override;
    Answer askContinueAfterExtractError(const std::string& archivePath,
                                        const std::string& memberPath) override;
    void showError(const std::string& text) override;
    void reportScanCount(int32_t count) override;
    void publishProgress() override;

private:
    RunThread& m_thread;
};

class RunThread
{
public:
    // Starts the run at once: the thread gives the engine and its FileWorker this thread's
    // host and calls runJob.
    RunThread(CompareEngine& engine, IUserInterface& ui);
    // Waits for the thread if it still runs.
    ~RunThread();
    RunThread(const RunThread&) = delete;
    RunThread& operator=(const RunThread&) = delete;

    void wait();
    IVeskHost& host() { return m_host; }

private:
    friend class UiThreadHost;
    void body();

    CompareEngine& m_engine;
    IUserInterface& m_ui;
    UiThreadHost m_host{*this};

    // Arguments and results carried across the synchronous call; the worker is blocked for
    // the whole call, so no lock is needed. Each answer is set to Cancel before its call, so a
    // call the user-interface thread never runs answers Cancel, not the previous question's
    // answer.
    std::string m_text;
    std::string m_archivePath;
    std::string m_memberPath;
    DeleteChoice m_choice;
    Answer m_answer = Answer::Cancel;
    WhichToDelete m_choiceAnswer = WhichToDelete::CancelRun;

    std::thread m_thread;
};

// Waits for the worker of the last run, clears the engine's host pointers and frees the
// thread. Used before each new run and when the program closes.
void waitAndFreeWorker(std::unique_ptr<RunThread>& worker, CompareEngine& engine);

} // namespace vesk
