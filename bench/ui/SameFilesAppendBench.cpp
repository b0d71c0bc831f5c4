// The same-files list filled with 100,000 pairs in one call, as one tick of the progress
// window delivers them: the time appendPairs takes (rows made from the engine's records and
// announced to the view in one insertion), while the list lies under its placeholder as during
// a run, and while it is on screen, then the time until the view has laid out and painted.
// Prints the median of several rounds. Runs on Qt's offscreen platform unless told otherwise.

#include "model/CompareJob.h"
#include "model/FileEntry.h"
#include "ui/SameFilesView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

using namespace vesk;

namespace {

constexpr size_t kPairs = 100000;
constexpr int kRounds = 7;

struct Input
{
    std::deque<FileEntry> entries;
    std::deque<PairRecord> records;
};

Input makeInput()
{
    Input input;
    for (size_t i = 0; i < kPairs; ++i) {
        const std::string folder = "/folder" + std::to_string(i / 100) + "/";
        FileEntry& keep = input.entries.emplace_back();
        keep.path = "/home/user/photos/2023" + folder + "IMG_" + std::to_string(i) + ".jpg";
        keep.dirLength = static_cast<int32_t>(keep.path.view().rfind('/') + 1);
        keep.modified = 133000000000000000ull + i;
        FileEntry& other = input.entries.emplace_back();
        other.path = "/media/backup/photos/old" + folder + "IMG_" + std::to_string(i) + ".jpg";
        other.dirLength = static_cast<int32_t>(other.path.view().rfind('/') + 1);
        other.modified = keep.modified;
        input.records.push_back(PairRecord{
            .keep = &keep, .other = &other, .size = 100000 + i * 37, .mirrorPair = i % 3 == 0});
    }
    return input;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const Input input = makeInput();
    CompareJob job;
    SameFilesView view;
    view.resize(900, 600);
    view.show();
    QApplication::processEvents();

    std::vector<double> hidden;
    std::vector<double> shown;
    std::vector<double> painted;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        view.beginRun(static_cast<int>(kPairs) * 2, true, &job);
        QApplication::processEvents();
        timer.start();
        view.appendPairs(input.records);
        hidden.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        QApplication::processEvents();

        // The same batch again with the list on screen.
        view.beginRun(static_cast<int>(kPairs) * 2, true, &job);
        view.appendPairs(std::deque<PairRecord>(input.records.begin(), input.records.begin() + 1));
        view.endRun();
        QApplication::processEvents();
        timer.restart();
        view.appendPairs(input.records);
        shown.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        view.repaint();
        QApplication::processEvents();
        painted.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (view.rowCount() != static_cast<int>(kPairs) + 1) {
            std::fprintf(stderr, "unexpected row count %d\n", view.rowCount());
            return 1;
        }
    }
    std::printf("appendPairs of %zu pairs, median of %d rounds:\n", kPairs, kRounds);
    std::printf("  list under its placeholder (during a run): %8.1f ms\n", median(hidden));
    std::printf("  list on screen:                            %8.1f ms\n", median(shown));
    std::printf("  then layout and paint:                     %8.1f ms\n", median(painted));
    return 0;
}
