// veskwin-grab: saves pictures of the windows for review, as a user would see them: the main
// window's five pages, the add-folder dialog and the About box, in Japanese and English, at
// 100 % and 150 %; then the progress window during and after a run that lists the identical
// files of a real folder (nothing is deleted), with the delete confirmation. Run it on the
// offscreen platform (QT_QPA_PLATFORM=offscreen) or under Xvfb:
//   veskwin-grab OUTPUT-FOLDER [FOLDER-TO-SEARCH]      (default /usr/share)

#include "engine/CompareEngine.h"
#include "text/Messages.h"
#include "ui/AboutBox.h"
#include "ui/AddFolderDialog.h"
#include "ui/DeleteDialog.h"
#include "ui/MainWindow.h"
#include "ui/ProgressWindow.h"
#include "ui/ZoomStyle.h"
#include "ui/model/Zoom.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTabWidget>

#include <cstdio>

namespace {

// Shows the widget and runs pending events so its layout and painting are current, then writes its
// grab to FOLDER/NAME.png. On success it prints the path; on failure it reports to stderr and
// returns false, so callers can fold every result into one exit status.
bool save(QWidget& widget, const QString& folder, const QString& name)
{
    widget.show();
    QApplication::processEvents();
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "veskwin-grab: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

// Runs two passes for each language: the static windows at each zoom first, then a real run's
// progress window and the delete confirmation. Any failed save makes the exit status 1; a run that
// cannot start ends the program at once with 1.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The style is set before any window is built, so every grabbed window draws through the
    // zoom-aware metrics.
    QApplication::setStyle(new vesk::ZoomStyle);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: veskwin-grab OUTPUT-FOLDER [FOLDER-TO-SEARCH]\n");
        return 2;
    }
    const std::string searched = argc == 3 ? argv[2] : "/usr/share";
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // A folder that cannot be made is not reported here; it shows up later as failed saves.
    QDir().mkpath(folder);
    // A failed save clears this, but the loop goes on, so every picture is still attempted.
    bool ok = true;
    for (const vesk::Language language : {vesk::Language::Japanese, vesk::Language::English}) {
        vesk::setCurrentLanguage(language);
        const QString lang =
            language == vesk::Language::English ? QStringLiteral("en") : QStringLiteral("ja");
        for (const int zoom : {100, 150}) {
            vesk::MainWindow window;
            // Both sides search archives, so the Archives page shows too.
            vesk::Options options = window.options();
            options.Side[0].ArcChk = true;
            window.setOptions(options);
            window.show();
            const QSize base = window.baseClientSize();
            // The window's size is its base client size scaled by the percent, so a 600x400 base
            // at 150 becomes 900x600. Integer division truncates.
            window.resize(base.width() * zoom / 100, base.height() * zoom / 100);
            QApplication::processEvents();
            auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
            // Each page is made current in turn and grabbed. The name carries the language, zoom,
            // 1-based page number and the page's object name, such as main-ja-150-2-NAME.
            for (int page = 0; page < pages->count(); ++page) {
                pages->setCurrentIndex(page);
                ok &= save(window,
                           folder,
                           QStringLiteral("main-%1-%2-%3-%4")
                               .arg(lang)
                               .arg(zoom)
                               .arg(page + 1)
                               .arg(pages->widget(page)->objectName()));
            }
            vesk::AddFolderDialog dialog(&window);
            dialog.retranslate();
            // The dialog is scaled by the same percent as the window before save shows it.
            dialog.scaleDialog(zoom);
            ok &= save(dialog, folder, QStringLiteral("addfolder-%1-%2").arg(lang).arg(zoom));
            dialog.hide();
            // The About box is grabbed once per language, at 100 % only.
            if (zoom == 100) {
                vesk::AboutBox about(&window);
                about.retranslate();
                ok &= save(about, folder, QStringLiteral("about-%1").arg(lang));
                about.hide();
            }
        }
    }
    // Second pass: one real run per language over the searched folder.
    for (const vesk::Language language : {vesk::Language::Japanese, vesk::Language::English}) {
        vesk::setCurrentLanguage(language);
        const QString lang =
            language == vesk::Language::English ? QStringLiteral("en") : QStringLiteral("ja");
        vesk::MainWindow window;
        vesk::Options options = window.options();
        // The searched folder, argv[2] or /usr/share, becomes the first side's only folder, with
        // its subfolders included.
        options.Side[0].DirListBox = {searched};
        options.Side[0].SubDirChk = true;
        options.CheckSame = true;
        options.NoDelChk = true;
        window.setOptions(options);
        window.show();
        if (!window.start()) {
            std::fprintf(stderr, "veskwin-grab: the run could not start\n");
            return 1;
        }
        vesk::ProgressWindow& progress = window.progressWindow();
        // During the run: soon after the comparing began, or after five seconds.
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer comparing;
        while (!progress.hasRunEnded() && clock.elapsed() < 5000
               && !(comparing.isValid() && comparing.elapsed() > 150)) {
            // comparing stays invalid until that phase is first seen, so its elapsed time is
            // tested only once it has started.
            if (!comparing.isValid() && window.engine().phase() == vesk::kPhaseComparing) {
                comparing.start();
            }
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ok &= save(progress, folder, QStringLiteral("progress-%1-running").arg(lang));
        // The loop then waits, with no time limit, for the run to end before the finished window
        // is grabbed.
        while (!progress.hasRunEnded()) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        auto* pages = progress.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        ok &= save(progress, folder, QStringLiteral("progress-%1-log").arg(lang));
        // Index 1 is the progress window's second tab, saved as the same-files picture.
        pages->setCurrentIndex(1);
        ok &= save(progress, folder, QStringLiteral("progress-%1-same-files").arg(lang));
        progress.close();

        // The confirmation is filled with a fixed choice, shown and grabbed; it is never answered.
        vesk::DeleteDialog confirm(&window);
        vesk::DeleteChoice choice;
        choice.keepName = "report.pdf";
        choice.keepFolder = "/home/user/Documents/";
        choice.deleteName = "report (1).pdf";
        choice.deleteFolder = "/home/user/Downloads/";
        choice.keepTime = 133000000000000000;
        choice.deleteTime = 133100000000000000;
        confirm.setChoice(choice);
        ok &= save(confirm, folder, QStringLiteral("delete-%1").arg(lang));
    }
    // The exit status is 0 only when every save succeeded.
    return ok ? 0 : 1;
}
