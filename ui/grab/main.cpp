// veskwin-grab: saves pictures of the windows for review, as a user would see them: the main
// window's five pages, the add-folder dialog and the About box, in Japanese and English, at
// 100 % and 150 %. Run it on the offscreen platform (QT_QPA_PLATFORM=offscreen) or under Xvfb:
//   veskwin-grab OUTPUT-FOLDER

#include "text/Messages.h"
#include "ui/AboutBox.h"
#include "ui/AddFolderDialog.h"
#include "ui/MainWindow.h"
#include "ui/ZoomStyle.h"
#include "ui/model/Zoom.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>

#include <cstdio>

namespace {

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

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(new vesk::ZoomStyle);
    if (argc != 2) {
        std::fprintf(stderr, "usage: veskwin-grab OUTPUT-FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    bool ok = true;
    for (const vesk::Language language : {vesk::Language::Japanese, vesk::Language::English}) {
        vesk::SetCurrentLanguage(language);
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
            window.resize(base.width() * zoom / 100, base.height() * zoom / 100);
            QApplication::processEvents();
            auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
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
            dialog.scaleDialog(zoom);
            ok &= save(dialog, folder, QStringLiteral("addfolder-%1-%2").arg(lang).arg(zoom));
            dialog.hide();
            if (zoom == 100) {
                vesk::AboutBox about(&window);
                about.retranslate();
                ok &= save(about, folder, QStringLiteral("about-%1").arg(lang));
                about.hide();
            }
        }
    }
    return ok ? 0 : 1;
}
