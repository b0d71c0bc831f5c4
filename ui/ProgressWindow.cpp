/*
 * Shows a CompareEngine run: a log tab, same-files and different-files tabs, a progress bar, the
 * elapsed time, and one button that stops the run or, once it has ended, closes the window.
 * startRun resets every part and starts a 50 ms timer. Each tick reads a progress snapshot from
 * the engine, lets m_ticker turn it into a TickView, applies that view, and drains the engine's
 * log and pair queues into the views. When a view carries an end, endRun drains what is left,
 * builds the different-files list if asked, releases the engine's results and emits runEnded. A
 * log write that fails stops the timer and emits logWriteFailed instead.
 */
#include "ui/ProgressWindow.h"

#include "engine/CompareEngine.h"
#include "settings/SettingsFile.h"
#include "text/Messages.h"
#include "ui/DeleteDialog.h"
#include "ui/DesktopUi.h"
#include "ui/DiffFilesView.h"
#include "ui/DisplayText.h"
#include "ui/SameFilesView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace vesk {

namespace {

// Twenty ticks a second.
constexpr int kTickMilliseconds = 50;

} // namespace

ProgressWindow::ProgressWindow(CompareEngine& engine)
    : QWidget(nullptr)
    , m_engine(engine)
{
    setObjectName(QStringLiteral("TShori_F"));
    // Closing this window never counts toward quitting the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));

    auto* logPage = new QWidget;
    logPage->setObjectName(QStringLiteral("TabSheet1"));
    auto* logLayout = new QVBoxLayout(logPage);
    logLayout->setContentsMargins(0, 0, 0, 0);
    m_log = new QPlainTextEdit(logPage);
    m_log->setObjectName(QStringLiteral("LogMemo"));
    m_log->setReadOnly(true);
    // With no wrapping, each log line is exactly one visual line, which dropping lines by moving
    // the cursor Down relies on.
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    logLayout->addWidget(m_log);
    m_pages->addTab(logPage, QString());

    m_sameFiles = new SameFilesView;
    m_sameFiles->setObjectName(QStringLiteral("TabSheet2"));
    m_pages->addTab(m_sameFiles, QString());
    m_diffFiles = new DiffFilesView;
    m_diffFiles->setObjectName(QStringLiteral("TabSheet3"));
    m_pages->addTab(m_diffFiles, QString());
    layout->addWidget(m_pages, 1);

    auto* bottom = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    // Values are percentages; endRun can set 100.
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_elapsed = new QLabel(QStringLiteral("00:00:00"), this);
    m_elapsed->setObjectName(QStringLiteral("Worktime"));
    QFont bold = m_elapsed->font();
    bold.setBold(true);
    m_elapsed->setFont(bold);
    m_closeButton = new QPushButton(this);
    m_closeButton->setObjectName(QStringLiteral("CloseBtn"));
    bottom->addWidget(m_progress, 1);
    bottom->addWidget(m_elapsed);
    bottom->addWidget(m_closeButton);
    layout->addLayout(bottom);

    m_ui = new DesktopUi(this);
    // Whenever the engine's UI asks about a deletion, a modal DeleteDialog is shown over this
    // window.
    m_ui->setDeleteDialog([this](const DeleteChoice& choice) {
        DeleteDialog dialog(this);
        return dialog.ask(choice);
    });
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &ProgressWindow::onTick);
    // Between the engine leaving its running phase and the tick that delivers the end, a click
    // does nothing.
    connect(m_closeButton, &QPushButton::clicked, this, [this] {
        if (phaseIsRunning(m_engine.phase())) {
            m_engine.requestStop();
        } else if (m_runEnded) {
            close();
        }
    });
    // The list's deletions check files against what this run's scan recorded.
    m_sameFiles->setScanRecord(&m_engine.worker().record());
    connect(m_sameFiles, &SameFilesView::rowCountChanged, this, [this] { updatePageCaptions(); });
    connect(m_sameFiles, &SameFilesView::logLine, this, [this](const std::string& line) {
        // Lines from the same-files view go through the same LogPane as the engine's lines, so
        // they are written to the log file as well.
        showLogBatch(m_logPane.addLine(line));
    });
    connect(m_diffFiles, &DiffFilesView::rowCountChanged, this, [this] { updatePageCaptions(); });
    // Both lists get the chosen font; storeLayout reads only the same-files font, relying on this.
    connect(m_sameFiles, &SameFilesView::fontChangeRequested, this, [this] {
        bool chosen = false;
        const QFont font = QFontDialog::getFont(&chosen, m_sameFiles->listFont(), this);
        if (chosen) {
            m_sameFiles->setListFont(font);
            m_diffFiles->setListFont(font);
        }
    });
    resize(640, 480);
    retranslate();
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::retranslate()
{
    // During a run, the ticker's caption owns the title.
    if (m_runEnded) {
        setWindowTitle(uiMessage(MessageId::kVeskProgress));
    }
    m_pages->setTabText(0, uiMessage(MessageId::kLogTab));
    updatePageCaptions();
    m_closeButton->setText(
        uiMessage(m_runEnded ? MessageId::kCloseButton : MessageId::kStopButton));
    m_sameFiles->retranslate();
    m_diffFiles->retranslate();
}

void ProgressWindow::applyLayout(const Options& options)
{
    // Starting from the current font means an empty name or a size of 0 keeps the current family
    // or size; the window is resized only when both dimensions are positive.
    QFont font = m_sameFiles->listFont();
    if (!options.progressWindowFontName.empty()) {
        font.setFamily(displayText(options.progressWindowFontName));
    }
    if (options.progressWindowFontSize > 0) {
        font.setPointSize(options.progressWindowFontSize);
    }
    m_sameFiles->setListFont(font);
    m_diffFiles->setListFont(font);
    if (options.progressWindowWidth > 0 && options.progressWindowHeight > 0) {
        resize(options.progressWindowWidth, options.progressWindowHeight);
    }
    m_sameFiles->setColumnWidths(options.progressWindowColumnWidths);
    m_diffFiles->setColumnWidths(options.DiffColWidth);
}

void ProgressWindow::storeLayout(Options& options) const
{
    const QFont font = m_sameFiles->listFont();
    options.progressWindowFontName = font.family().toStdString();
    options.progressWindowFontSize = font.pointSize();
    options.progressWindowWidth = width();
    options.progressWindowHeight = height();
    options.progressWindowColumnWidths = m_sameFiles->columnWidths();
    options.DiffColWidth = m_diffFiles->columnWidths();
}

void ProgressWindow::updatePageCaptions()
{
    // With 12 rows, for example, the string "12" is passed into the count message.
    m_pages->setTabText(1,
                        displayText(messageText(MessageId::kSameFilesCountTab,
                                                std::to_string(m_sameFiles->rowCount()))));
    m_pages->setTabText(2,
                        displayText(messageText(MessageId::kDifferentFilesCountTab,
                                                std::to_string(m_diffFiles->rowCount()))));
}

void ProgressWindow::startRun(const RunDisplaySettings& settings)
{
    m_ticker.startRun(settings);
    m_logPane.startRun(settings.logFilePath, static_cast<size_t>(settings.logLineLimit));
    m_sameFiles->beginRun(settings.sameListLimit, settings.realFilesListed, &m_engine.job());
    m_diffFiles->clear();
    // The different-files tab is hidden when the ticker says no such list is wanted.
    m_pages->setTabVisible(2, m_ticker.diffListWanted());
    m_log->clear();
    m_pages->setCurrentIndex(0);
    // Plain captions without counts are shown at the start.
    m_pages->setTabText(1, uiMessage(MessageId::kSameFilesTab));
    m_pages->setTabText(2, uiMessage(MessageId::kDifferentFilesTab));
    // The tabs cannot be used during a run; endRun enables them again.
    m_pages->setEnabled(false);
    apply(m_ticker.startView());
    // Cleared before showing, so the button and closeEvent treat the window as running.
    m_runEnded = false;
    m_closeButton->setText(uiMessage(MessageId::kStopButton));
    show();
    raise();
    activateWindow();
    // The timer starts last, once every part has been reset.
    m_timer->start();
}

void ProgressWindow::setCaption(const QString& caption)
{
    // Avoids setting an unchanged title on every tick.
    if (windowTitle() != caption) {
        setWindowTitle(caption);
    }
}

void ProgressWindow::apply(const TickView& view)
{
    // Each part of a TickView is optional; absent parts leave the control as it is.
    if (view.caption) {
        setCaption(displayText(*view.caption));
    }
    if (view.progress) {
        m_progress->setValue(*view.progress);
    }
    if (view.elapsed) {
        m_elapsed->setText(displayText(*view.elapsed));
    }
}

void ProgressWindow::onTick()
{
    // Prevents a nested tick if work inside this one runs the event loop; endRun calls
    // processEvents.
    if (m_inTick) {
        return;
    }
    m_inTick = true;
    const ProgressSnapshot snapshot = m_engine.readProgress();
    const TickView view = m_ticker.tick(&snapshot, LocalClock::now());
    apply(view);
    if (view.end) {
        endRun(*view.end);
    } else if (view.drainQueues && m_timer->isActive()) {
        drainQueues();
    }
    m_inTick = false;
}

void ProgressWindow::drainQueues()
{
    flushLogLines();
    const std::deque<PairRecord> pairs = m_engine.samePairQueue().takeAll();
    if (!pairs.empty()) {
        m_sameFiles->appendPairs(pairs);
    }
}

void ProgressWindow::flushLogLines()
{
    const std::deque<LogItem> items = m_engine.logQueue().takeAll();
    if (!items.empty()) {
        showLogBatch(m_logPane.add(items));
    }
}

void ProgressWindow::showLogBatch(const LogPane::Batch& batch)
{
    // A batch that was not written to the log file ends the display for good.
    if (!batch.written) {
        // The log is incomplete: nothing more is asked of the user, and the program ends.
        m_ui->setDying();
        m_timer->stop();
        emit logWriteFailed();
        return;
    }
    const QSignalBlocker block(m_log);
    if (batch.update.clearFirst) {
        m_log->clear();
    }
    // For example, with dropFromTop 3 the cursor selects from the start down three lines, and
    // those oldest lines are removed.
    if (batch.update.dropFromTop > 0) {
        QTextCursor cursor(m_log->document());
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(
            QTextCursor::Down, QTextCursor::KeepAnchor, static_cast<int>(batch.update.dropFromTop));
        cursor.removeSelectedText();
    }
    for (const std::string& line : batch.shown) {
        m_log->appendPlainText(displayText(line));
    }
    // Scrolls to the end so the newest line is visible.
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
}

void ProgressWindow::endRun(const RunEnd& end)
{
    // Drains before stopping so no queued line or pair is lost.
    drainQueues();
    m_timer->stop();
    // Rows for archives deleted during the run are removed from the same-files list.
    for (std::string archive; m_engine.deletedArchiveQueue().pop(archive);) {
        m_sameFiles->removeRowsOfArchive(archive);
    }
    m_sameFiles->endRun();
    m_pages->setEnabled(true);
    updatePageCaptions();
    if (end.buildDiffList) {
        setCaption(displayText(end.buildingCaption));
        // Lets the caption paint before the build, which may be long, while keeping user input
        // out.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_diffFiles->build(
            m_engine.sourceList(), m_engine.destList(), m_ticker.settings().diffListLimit);
        updatePageCaptions();
    }
    // Released only after the build, which reads sourceList and destList.
    m_engine.releaseResults();
    setCaption(displayText(end.finalCaption));
    if (end.progressToFull) {
        m_progress->setValue(100);
    }
    m_runEnded = true;
    m_closeButton->setText(uiMessage(MessageId::kCloseButton));
    // The ticker's limit lines use the final row counts and pass through LogPane, so their write
    // can still fail.
    for (std::string& line : m_ticker.limitLines(static_cast<size_t>(m_sameFiles->rowCount()),
                                                 static_cast<size_t>(m_diffFiles->rowCount()))) {
        showLogBatch(m_logPane.addLine(std::move(line)));
    }
    emit runEnded(end.kind == RunEndKind::Stopped, end.closeProgram);
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    // A close during a run stops it and is refused.
    if (phaseIsRunning(m_engine.phase()) || !m_runEnded) {
        m_engine.requestStop();
        event->ignore();
        return;
    }
    event->accept();
    // closed is emitted only for an accepted close.
    emit closed();
}

} // namespace vesk
