/*
 * Qt Test cases drive ProgressWindow in two ways. The first uses a bare CompareEngine whose phase
 * and log queue are set by hand and then advanced with onTick. The second goes through MainWindow,
 * which runs the real worker thread on a TempTree of files. In those runs, modal questions are
 * answered by a QTimer that polls QApplication::activeModalWidget. waitFor spins the event loop
 * with a ten-second cap until hasRunEnded or closedForGood reports the end. The checks then read
 * the log pane, the log file, the same-files model, the settings file and the files left on disk.
 */
#include "ui/ProgressWindow.h"

#include "engine/CompareEngine.h"
#include "settings/Language.h"
#include "settings/SettingsFile.h"
#include "tests/support/TempTree.h"
#include "text/Messages.h"
#include "ui/MainWindow.h"
#include "ui/SameFilesView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <filesystem>

namespace vesk {

namespace {

using test::TempTree;

// Builds display settings with the given pane line limit and optional log path. An empty path
// writes no log file, as noLogFileWhenTheOptionIsOff checks.
RunDisplaySettings displaySettings(int logLines, const std::string& logFile = {})
{
    RunDisplaySettings settings;
    settings.logLineLimit = logLines;
    settings.sameListLimit = 5000;
    settings.diffListLimit = 500;
    settings.logFilePath = logFile;
    return settings;
}

QStringList paneLines(ProgressWindow& window)
{
    // SkipEmptyParts drops the empty piece after a trailing newline, so only real log lines are
    // counted.
    return window.logPane().toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Runs the event loop until `done` holds, at most ten seconds.
template <typename Done> bool waitFor(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // Giving up after ten seconds lets the caller's QVERIFY fail instead of the test hanging
        // on a run that never ends.
        if (timer.elapsed() > 10000) {
            return false;
        }
        // Each pass handles pending events for up to 20 ms, so answer timers and signals from the
        // worker thread get delivered.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

class ProgressWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setCurrentLanguage(Language::English); }

    // The window driven by an engine without a worker: phases set by hand, lines queued.
    void logPaneKeepsTheLastLinesAndTheFileGetsAll()
    {
        TempTree tree;
        const std::string logFile = tree.path("run.log");
        CompareEngine engine;
        ProgressWindow window(engine);
        window.startRun(displaySettings(100, logFile));
        // The comparing phase makes the tick treat the run as still going while it drains the
        // queue.
        engine.setPhase(kPhaseComparing);
        for (int i = 0; i < 250; ++i) {
            engine.logQueue().push(LogItem{"line " + std::to_string(i)});
        }
        // One tick takes all 250 queued lines.
        window.onTick();
        const QStringList shown = paneLines(window);
        QCOMPARE(shown.size(), 100);
        QCOMPARE(shown.front(), QStringLiteral("line 150"));
        QCOMPARE(shown.back(), QStringLiteral("line 249"));
        QFile file(QString::fromStdString(logFile));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file gets every line, each one ended by CRLF, so there are 250 CRLF pairs.
        QCOMPARE(file.readAll().count("\r\n"), 250);
    }

    void noLogFileWhenTheOptionIsOff()
    {
        TempTree tree;
        CompareEngine engine;
        ProgressWindow window(engine);
        window.startRun(displaySettings(100));
        engine.setPhase(kPhaseComparing);
        engine.logQueue().push(LogItem{"one line"});
        window.onTick();
        QCOMPARE(paneLines(window), QStringList{QStringLiteral("one line")});
        // The temporary folder is still empty, so no log file was written anywhere in it.
        QVERIFY(std::filesystem::is_empty(tree.path("")));
    }

    void theRunEndsOnTheSecondTickAndACloseDuringItIsRefused()
    {
        CompareEngine engine;
        ProgressWindow window(engine);
        int ended = 0;
        connect(&window, &ProgressWindow::runEnded, this, [&ended] { ++ended; });
        window.startRun(displaySettings(100));
        engine.setPhase(kPhaseComparing);
        window.onTick();
        // A close while comparing is refused, the window stays visible, and the close sets the
        // engine's stop request.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QVERIFY(engine.stopRequested());

        engine.setPhase(kPhaseStopped);
        // The first tick that sees the stopped phase does not end the run; the end comes only on
        // the following tick.
        window.onTick();
        QCOMPARE(ended, 0);
        QVERIFY(!window.hasRunEnded());
        window.onTick();
        QCOMPARE(ended, 1);
        QVERIFY(window.hasRunEnded());
        // Once the run has ended, the title reads "Stopped", the button reads "Close" and a close
        // is accepted.
        QCOMPARE(window.windowTitle(), QStringLiteral("Stopped"));
        QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("CloseBtn"))->text(),
                 QStringLiteral("Close"));
        QVERIFY(window.close());
    }

    // A whole run from the main window through the real worker thread and the blocking
    // question path: the delete confirmation is answered, the copy goes, the list is saved.
    void aRunFromTheWindow()
    {
        TempTree tree;
        tree.file("src/photo.jpg", "same bytes").file("dst/photo copy.jpg", "same bytes");
        tree.file("src/other.txt", "kept").file("dst/other copy.txt", "kept");
        tree.file("src2/a.txt", "listed").file("dst2/a copy.txt", "listed");

        MainWindow window;
        Options options = window.options();
        options.Side[0].DirListBox = {tree.path("src")};
        options.Side[1].DirListBox = {tree.path("dst")};
        // NoDelChk off with DelChk on makes the run ask before deleting; CheckLog makes it write
        // the log file.
        options.NoDelChk = false;
        options.DelChk = true;
        options.CheckLog = true;
        window.setOptions(options);
        // The log goes beside the program's settings file, in a folder the run makes.
        const std::string logFile = programLogFile();
        // Removing the log folder first means any log read later was written by this run.
        std::filesystem::remove_all(std::filesystem::path(logFile).parent_path());

        // The photo's destination copy goes; both copies of the other file stay.
        int asked = 0;
        QTimer answers;
        // Every 20 ms, whatever modal dialog is active gets answered. A custom dialog whose labels
        // mention the photo gets DelBtn2, otherwise NoBtn; a message box gets Yes only if its text
        // mentions the photo.
        connect(&answers, &QTimer::timeout, this, [&asked] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                return;
            }
            ++asked;
            bool photo = false;
            for (const QLabel* label : dialog->findChildren<QLabel*>()) {
                photo = photo || label->text().contains(QStringLiteral("photo"));
            }
            const char* button = photo ? "DelBtn2" : "NoBtn";
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                const bool yes = box->text().contains(QStringLiteral("photo"));
                box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
            } else {
                dialog->findChild<QAbstractButton*>(QString::fromLatin1(button))->click();
            }
        });
        answers.start(20);
        // Starting hides the main window and shows the progress window while the worker runs.
        QVERIFY(window.start());
        QVERIFY(!window.isVisible());
        QVERIFY(window.progressWindow().isVisible());
        QVERIFY(waitFor([&window] { return window.progressWindow().hasRunEnded(); }));
        answers.stop();
        // Exactly two modal dialogs were answered during the run.
        QCOMPARE(asked, 2);
        QVERIFY(!std::filesystem::exists(tree.path("dst/photo copy.jpg")));
        QVERIFY(std::filesystem::exists(tree.path("src/photo.jpg")));
        QVERIFY(std::filesystem::exists(tree.path("dst/other copy.txt")));
        QCOMPARE(window.progressWindow().windowTitle(), QStringLiteral("Finished"));
        QFile log(QString::fromStdString(logFile));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logText = log.readAll();
        // The log starts with the UTF-8 byte order mark and names the deleted copy.
        QVERIFY(logText.startsWith("\xEF\xBB\xBF"));
        QVERIFY2(logText.contains("photo copy.jpg"), logText.constData());
        // The pair kept by the user is in the same-files list.
        QCOMPARE(window.progressWindow().sameFiles().rowCount(), 1);
        window.progressWindow().close();
        // Closing the progress window after the run brings the main window back, visible and
        // enabled.
        QVERIFY(window.isVisible());
        QVERIFY(window.isEnabled());

        // A second run that only lists; its list saved as CSV and read back.
        options.Side[0].DirListBox = {tree.path("src2")};
        options.Side[1].DirListBox = {tree.path("dst2")};
        // With NoDelChk on, the run only lists matches and asks nothing, so the dst2 copy stays.
        options.NoDelChk = true;
        options.CheckLog = false;
        window.setOptions(options);
        QVERIFY(window.start());
        QVERIFY(waitFor([&window] { return window.progressWindow().hasRunEnded(); }));
        QVERIFY(std::filesystem::exists(tree.path("dst2/a copy.txt")));
        QCOMPARE(window.progressWindow().sameFiles().rowCount(), 1);
        // A switch of language after the run keeps the row count in the page caption.
        auto* pages =
            window.progressWindow().findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        // Retranslating through the main window also reaches the progress window; the tab caption
        // is rebuilt with the count "1" it kept.
        setCurrentLanguage(Language::Japanese);
        window.retranslate();
        QCOMPARE(pages->tabText(1),
                 QString::fromStdString(messageText(MessageId::kSameFilesCountTab, "1")));
        QCOMPARE(
            window.progressWindow().findChild<QPushButton*>(QStringLiteral("CloseBtn"))->text(),
            QString::fromStdString(messageText(MessageId::kCloseButton)));
        setCurrentLanguage(Language::English);
        window.retranslate();
        QCOMPARE(pages->tabText(1), QStringLiteral("Same files (1)"));
        const std::string csv = tree.path("list.csv");
        // saveCsv returns true once the list is written; the file must start with the byte order
        // mark and contain the row's file name.
        QVERIFY(window.progressWindow().sameFiles().saveCsv(csv));
        QFile file(QString::fromStdString(csv));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("a copy.txt"), text.constData());
        QVERIFY(text.startsWith("\xEF\xBB\xBF"));
        window.progressWindow().close();
    }

    // Within one set of folders the delete confirmation asks which copy goes; its lower
    // Delete button deletes the copy shown below, through the real worker and blocking call.
    void theDeleteConfirmationDecidesWhichCopyGoes()
    {
        TempTree tree;
        tree.file("set/a/song.mp3", "the same song").file("set/b/song.mp3", "the same song");
        MainWindow window;
        Options options = window.options();
        options.Side[0].DirListBox = {tree.path("set")};
        options.Side[0].SubDirChk = true;
        options.CheckSame = true;
        options.NoDelChk = false;
        options.DelChk = true;
        window.setOptions(options);
        std::string shownBelow;
        QTimer answers;
        connect(&answers, &QTimer::timeout, this, [&shownBelow] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Message boxes are skipped, so only the custom delete confirmation is answered here.
            if (!dialog || qobject_cast<QMessageBox*>(dialog)) {
                return;
            }
            // The texts of the Dname2 and Fname2 labels are joined into the path checked after the
            // run.
            shownBelow = (dialog->findChild<QLabel*>(QStringLiteral("Dname2"))->text()
                          + dialog->findChild<QLabel*>(QStringLiteral("Fname2"))->text())
                             .toStdString();
            dialog->findChild<QAbstractButton*>(QStringLiteral("DelBtn2"))->click();
        });
        answers.start(20);
        QVERIFY(window.start());
        QVERIFY(waitFor([&window] { return window.progressWindow().hasRunEnded(); }));
        answers.stop();
        QVERIFY(!shownBelow.empty());
        // The path the lower labels showed no longer exists, and exactly one of the two copies
        // remains.
        QVERIFY2(!std::filesystem::exists(shownBelow), shownBelow.c_str());
        const int left = std::filesystem::exists(tree.path("set/a/song.mp3"))
                         + std::filesystem::exists(tree.path("set/b/song.mp3"));
        QCOMPARE(left, 1);
        window.progressWindow().close();
    }

    // 101 copies make 5,050 pairs: the list stops at its limit of 5,000 and the log ends
    // with the message that says so.
    void aFullSameFilesListEndsTheLogWithTheLimit()
    {
        TempTree tree;
        // 101 files with equal content make 101 × 100 / 2 = 5,050 pairs.
        for (int i = 0; i < 101; ++i) {
            tree.file("copies/" + std::to_string(i) + ".txt", "copy");
        }
        MainWindow window;
        Options options = window.options();
        options.Side[0].DirListBox = {tree.path("copies")};
        options.CheckSame = true;
        options.NoDelChk = true;
        window.setOptions(options);
        QVERIFY(window.start());
        QVERIFY(waitFor([&window] { return window.progressWindow().hasRunEnded(); }));
        // The rows stop at 5,000, and the pane's last line is the limit message formatted with
        // "5000".
        QCOMPARE(window.progressWindow().sameFiles().rowCount(), 5000);
        QCOMPARE(paneLines(window.progressWindow()).back(),
                 QString::fromStdString(messageText(MessageId::kSameFilesLimitReached, "5000")));
        window.progressWindow().close();
    }

    // veskwin -a FILE: the file's job runs at once and the program ends when it finishes,
    // saving nothing.
    void anAutomaticRunEndsTheProgramAndSavesNothing()
    {
        TempTree tree;
        tree.file("set/a.txt", "twin").file("set/b.txt", "twin");
        Options job;
        job.Side[0].DirListBox = {tree.path("set")};
        job.CheckSame = true;
        const std::string file = tree.path("job.vsk");
        QVERIFY(vesk::saveSettings(job, file));
        // Removing the program's settings file first lets its absence at the end show that the run
        // saved nothing.
        std::filesystem::remove(programIniFile());

        MainWindow window;
        bool ended = false;
        connect(&window, &MainWindow::closedForGood, this, [&ended] { ended = true; });
        window.show();
        // Starting up with the job file runs it without the Start button; closedForGood fires when
        // the program finishes.
        window.startUp({file, true, false});
        QVERIFY(waitFor([&ended] { return ended; }));
        QVERIFY(!window.isVisible());
        QCOMPARE(window.progressWindow().sameFiles().rowCount(), 1);
        QVERIFY(!std::filesystem::exists(programIniFile()));
    }

    void anAutomaticRunWithoutItsFileSaysSoAndRunsNothing()
    {
        MainWindow window;
        QString shown;
        // A zero-delay shot runs inside the modal box's event loop, where it records the text and
        // accepts the box.
        QTimer::singleShot(0, [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        // An empty file name produces the file-not-found message; no automatic run is set up and
        // the progress window stays hidden.
        window.startUp({"", false, true});
        QCOMPARE(shown, QString::fromStdString(messageText(MessageId::kFileNotFound)));
        QVERIFY(!window.autoRun());
        QVERIFY(!window.progressWindow().isVisible());
    }

    // A close during a run (the system asking, the window being hidden) stops it and is
    // refused; once the run has ended, the close saves the program's settings.
    void closingDuringARunStopsItAndIsRefused()
    {
        TempTree tree;
        tree.file("set/a.txt", "twin").file("set/b.txt", "twin");
        MainWindow window;
        Options options = window.options();
        options.Side[0].DirListBox = {tree.path("set")};
        options.CheckSame = true;
        window.setOptions(options);
        std::filesystem::remove(programIniFile());
        bool ended = false;
        connect(&window, &MainWindow::closedForGood, this, [&ended] { ended = true; });
        QVERIFY(window.start());
        // Closing while the run is in progress is refused and does not emit closedForGood.
        QVERIFY(!window.close());
        QVERIFY(!ended);
        QVERIFY(waitFor([&window] { return window.progressWindow().hasRunEnded(); }));
        window.progressWindow().close();
        // After the run has ended and the progress window is closed, the close succeeds, emits
        // closedForGood and writes the settings file.
        QVERIFY(window.close());
        QVERIFY(ended);
        QVERIFY(std::filesystem::exists(programIniFile()));
    }

    void aRunThatCannotStartSaysWhy()
    {
        MainWindow window;
        Options options = window.options();
        options.Side[0].DirList.clear(); // the Computer level
        window.setOptions(options);
        QString shown;
        QTimer::singleShot(0, [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        // start returns false and shows the reason in a message box instead of opening the
        // progress window.
        QVERIFY(!window.start());
        QCOMPARE(shown, QString::fromStdString(messageText(MessageId::kMyComputerAsSource)));
        QVERIFY(!window.progressWindow().isVisible());
    }
};

} // namespace vesk

QTEST_MAIN(vesk::ProgressWindowTest)
#include "ProgressWindowTest.moc"
