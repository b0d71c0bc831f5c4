#pragma once

// The progress window: a run while it goes on, and its results afterwards. A parentless
// top-level window (so it keeps its own taskbar entry while the main window is hidden) with
// three pages (Log, Same files, Different files), a progress bar, the elapsed time and one
// button that reads Stop during a run and Close after it.
//
// The worker never touches the window: a 50 ms timer polls the engine's published progress
// and takes its queues whole (onTick). The run ends on the second tick that sees the engine
// stopped or finished, so the worker's last queued items are in.

#include "settings/JobBuilder.h"
#include "ui/model/LogPane.h"
#include "ui/model/ProgressTick.h"

#include <QWidget>

#include <memory>
#include <string>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

namespace vesk {

class CompareEngine;
class DesktopUi;
class DiffFilesView;
class SameFilesView;

class ProgressWindow : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressWindow(CompareEngine& engine);
    ~ProgressWindow() override;

    // Prepares the window for a new run and starts the timer; the caller then starts the
    // worker.
    void startRun(const RunDisplaySettings& settings);
    // One tick of the timer; public so tests drive the window without waiting.
    void onTick();
    bool hasRunEnded() const { return m_runEnded; }

    DesktopUi& desktopUi() { return *m_ui; }
    SameFilesView& sameFiles() { return *m_sameFiles; }
    DiffFilesView& diffFiles() { return *m_diffFiles; }
    QPlainTextEdit& logPane() { return *m_log; }

    // Sets every text in the language in force.
    void retranslate();

    // The list font, the window's size and the column widths, as a settings file keeps them.
    void applyLayout(const Options& options);
    void storeLayout(Options& options) const;

signals:
    // The run ended (stopped or finished) at the second tick that saw it end. `closeProgram`:
    // an automatic run finished and the program ends.
    void runEnded(bool stopped, bool closeProgram);
    // The window was closed after a run: the main window comes back.
    void closed();
    // The log file could not be written: the program must end with a failure.
    void logWriteFailed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void drainQueues();
    void flushLogLines();
    void showLogBatch(const LogPane::Batch& batch);
    void apply(const TickView& view);
    void endRun(const RunEnd& end);
    void setCaption(const QString& caption);
    void updatePageCaptions();

    CompareEngine& m_engine;
    ProgressTicker m_ticker;
    LogPane m_logPane;
    DesktopUi* m_ui = nullptr;

    QTabWidget* m_pages = nullptr;
    QPlainTextEdit* m_log = nullptr;
    SameFilesView* m_sameFiles = nullptr;
    DiffFilesView* m_diffFiles = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_elapsed = nullptr;
    QPushButton* m_closeButton = nullptr;
    QTimer* m_timer = nullptr;

    bool m_runEnded = true;
    bool m_inTick = false;
};

} // namespace vesk
