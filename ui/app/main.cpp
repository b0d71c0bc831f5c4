// veskwin: the desktop program.
//   veskwin [FILE.vsk]        start with the options of FILE (else the program's own settings)
//   veskwin -a FILE.vsk       run FILE's job at once and end when it has finished

#include "archive/IArchiveBackend.h"
#include "base/FolderHandles.h"
#include "settings/ArchiveBackendChoice.h"
#include "settings/Language.h"
#include "ui/MainWindow.h"
#include "ui/ZoomStyle.h"
#include "ui/model/CommandLine.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

int g_signalPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const char byte = 1;
    // Nothing to do when the pipe is full: a close is on its way already.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT (the session ending, Ctrl-C in a terminal) close the main window as a
// close from the system does: during a run that stops the run and is refused.
void closeOnStopSignals(vesk::MainWindow& window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char bytes[16];
        while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        window.close();
    });
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // Before Qt starts its threads: the table for the folders a run keeps open.
    vesk::FolderHandles::reserveDescriptors();
    QApplication app(argc, argv);
    // The icons built into vesk_ui, a static library: named here so the linker keeps them.
    Q_INIT_RESOURCE(veskwin);
    QApplication::setStyle(new vesk::ZoomStyle);
    QApplication::setApplicationName(QStringLiteral("VeskWin"));
    QApplication::setDesktopFileName(QStringLiteral("veskwin-app"));
    // The installed icon when the theme has it, else the one built into the program.
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128}) {
        icon.addFile(QStringLiteral(":/icons/veskwin-%1.png").arg(size));
    }
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("veskwin"), icon));
    if (!QFile::exists(QStringLiteral(":/icons/veskwin-64.png"))) {
        std::fprintf(stderr, "veskwin: the built-in icon is missing\n");
    }
    QApplication::setQuitOnLastWindowClosed(false);
    vesk::loadLanguageChoice();
    // The archive backend the program's own settings file chooses; the archive boxes and every
    // run use it.
    const vesk::ArchiveBackendChoice backend =
        vesk::loadArchiveBackendChoiceFrom(vesk::programIniFile());
    if (!backend.unknownName.empty()) {
        std::fprintf(stderr,
                     "veskwin: ArchiveBackend=%s names no archive backend (libarchive or 7zip); "
                     "libarchive is used\n",
                     backend.unknownName.c_str());
    }
    vesk::useArchiveBackend(backend.kind);

    // The arguments as the bytes they are: a file name need not be UTF-8.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const vesk::StartupRequest request = vesk::startupRequest(
        arguments, [](const std::string& path) { return vesk::isExistingFile(path); });

    vesk::MainWindow window;
    QObject::connect(&window, &vesk::MainWindow::closedForGood, &app, &QCoreApplication::quit);
    closeOnStopSignals(window);
    window.show();
    window.startUp(request);
    return app.exec();
}
