// A run started from the desktop program's window, timed as a user would feel it: the wall time
// from Start to the end of the run in the progress window, and the time each 50 ms timer tick
// takes on the GUI thread while the worker runs. The window's own timer is replaced by one that
// times each tick; everything else is the program's. Run offscreen:
//   QT_QPA_PLATFORM=offscreen vesk_WindowRunBench FOLDER [ROUNDS]
// The job: FOLDER with its subfolders as one set of folders, nothing deleted (the same as
// `vesk -r FOLDER`). Prints one line per round and the medians.

#include "engine/CompareEngine.h"
#include "ui/MainWindow.h"
#include "ui/ProgressWindow.h"
#include "ui/SameFilesView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vesk_WindowRunBench FOLDER [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    vesk::MainWindow window;
    vesk::Options options = window.options();
    options.Side[0].DirListBox = {argv[1]};
    options.Side[0].SubDirChk = true;
    options.CheckSame = true;
    options.NoDelChk = true;
    options.SizeBox1 = false;
    window.setOptions(options);
    vesk::ProgressWindow& progress = window.progressWindow();
    auto* ownTimer = progress.findChild<QTimer*>();

    std::vector<double> walls;
    std::vector<double> allTicks;
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> ticks;
        QElapsedTimer wall;
        wall.start();
        if (!window.start()) {
            std::fprintf(stderr, "the run could not start\n");
            return 1;
        }
        ownTimer->stop();
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QElapsedTimer tick;
            tick.start();
            progress.onTick();
            ticks.push_back(static_cast<double>(tick.nsecsElapsed()) / 1e6);
        });
        timer.start(50);
        while (!progress.hasRunEnded()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        timer.stop();
        const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        walls.push_back(seconds);
        // The last tick ends the run (lists, release of the results): reported apart.
        const double last = ticks.empty() ? 0 : ticks.back();
        if (!ticks.empty()) {
            ticks.pop_back();
        }
        std::printf("round %d: wall %.3f s, %zu ticks, median %.3f ms, max %.3f ms, end %.1f ms, "
                    "%d same-files rows\n",
                    round + 1,
                    seconds,
                    ticks.size(),
                    median(ticks),
                    ticks.empty() ? 0 : *std::max_element(ticks.begin(), ticks.end()),
                    last,
                    progress.sameFiles().rowCount());
        allTicks.insert(allTicks.end(), ticks.begin(), ticks.end());
        progress.close();
    }
    std::printf("median wall %.3f s; median tick %.3f ms over %zu ticks\n",
                median(walls),
                median(allTicks),
                allTicks.size());
    return 0;
}
