// A file that cannot be read, or changed after the search, leaves the pairing after its first
// failure: it is reported once, never tried again against the rest of its group, never
// reported identical, and the progress counters still end at their total. Each scenario runs
// with the shortcuts of the pairing on and off, since the checksum pass (on helper threads or
// not) usually meets the file first.

#include "engine/CompareEngine.h"
#include "tests/support/EngineRun.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempTree.h"
#include "text/MessageIds.h"
#include "text/Messages.h"
#include "text/ProgramTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>

namespace vesk {
namespace {

using test::FakeHost;
using test::TempTree;

constexpr uint64_t kSize = 3000;

struct Variant
{
    const char* name;
    PairingShortcuts shortcuts;
};

void PrintTo(const Variant& variant, std::ostream* os)
{
    *os << variant.name;
}

PairingShortcuts with(const std::function<void(PairingShortcuts&)>& change)
{
    PairingShortcuts s;
    change(s);
    return s;
}

const Variant kVariants[] = {
    {"all shortcuts", PairingShortcuts{}},
    {"no checksums", with([](PairingShortcuts& s) { s.checksums = false; })},
    {"no helper threads", with([](PairingShortcuts& s) { s.checksumHelpers = 0; })},
    {"whole copy of one set", with([](PairingShortcuts& s) { s.copyGroupByGroup = false; })},
    {"full paths", with([](PairingShortcuts& s) { s.folderHandles = false; })},
};

class ReadFailures : public ::testing::TestWithParam<Variant>
{
protected:
    void SetUp() override { setCurrentLanguage(Language::English); }

    // Runs the job; `change` runs once the last scan has listed `listed` files, before any
    // file is read for the pairing.
    void run(int32_t listed, const std::function<void()>& change)
    {
        engine.shortcuts = GetParam().shortcuts;
        const int32_t lastScan =
            engine.job().sameOptions ? kPhaseScanningSource : kPhaseScanningDestination;
        host.onScanCount = [&, lastScan](int32_t count) {
            if (engine.phase() == lastScan && count == listed) {
                change();
            }
        };
        test::runJob(engine, host);
        EXPECT_EQ(engine.phase(), kPhaseFinished);
        EXPECT_EQ(engine.comparisonsDone(), engine.comparisonsTotal());
    }

    // A source file and its copy among twelve destination files of its size, and one pair of
    // another size whose files differ.
    void twoSides()
    {
        tree.sizedFile("src/a", kSize, 1).sizedFile("src/lone", kSize + 1, 1);
        for (unsigned seed = 2; seed < 13; ++seed) {
            tree.sizedFile("dst/other" + std::to_string(seed), kSize, seed);
        }
        tree.sizedFile("dst/copy", kSize, 1).sizedFile("dst/lone", kSize + 1, 2);
        engine.job().sourceFolders = {tree.dir("src")};
        engine.job().destFolders = {tree.dir("dst")};
    }

    std::vector<std::string> pairingLines() const
    {
        std::vector<std::string> lines = test::pairingLines(host.lines);
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    std::string identical(const std::string& a, const std::string& b)
    {
        return messageText(MessageId::kIdentical, tree.path(a), tree.path(b));
    }
    std::string readFailed(const std::string& rel)
    {
        return messageText(MessageId::kReadFailed, tree.path(rel));
    }
    std::string changed(const std::string& rel)
    {
        return programTextOf(ProgramText::LeftOutChanged, tree.path(rel));
    }

    TempTree tree;
    CompareEngine engine;
    FakeHost host;
};

TEST_P(ReadFailures, SourceFileGoneIsReportedOnce)
{
    twoSides();
    run(13, [&] { std::remove(tree.path("src/a").c_str()); });
    EXPECT_EQ(pairingLines(), std::vector<std::string>{readFailed("src/a")});
    EXPECT_TRUE(host.pairs.empty());
}

TEST_P(ReadFailures, SourceFileChangedIsReportedOnceAndNeverIdentical)
{
    twoSides();
    // Written again with the bytes it held: equal to dst/copy, but not the file scanned.
    run(13, [&] { tree.sizedFile("src/a", kSize, 1).setMtime("src/a", 1600000000); });
    EXPECT_EQ(pairingLines(), std::vector<std::string>{changed("src/a")});
    EXPECT_TRUE(host.pairs.empty());
}

TEST_P(ReadFailures, DestinationFileGoneLeavesThePairingOthersStillPair)
{
    twoSides();
    tree.sizedFile("src/b", kSize, 5);
    run(13, [&] { std::remove(tree.path("dst/copy").c_str()); });
    std::vector<std::string> expected{identical("src/b", "dst/other5"), readFailed("dst/copy")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pairingLines(), expected);
    EXPECT_EQ(host.pairs.size(), 1u);
}

// One folder searched as both sides, through the same options or as each side's folder: the
// file has an entry on each side, and is still reported once.
TEST_P(ReadFailures, FileListedOnBothSidesIsReportedOnce)
{
    for (const bool sameOptions : {true, false}) {
        SCOPED_TRACE(sameOptions ? "same options" : "one folder on both sides");
        TempTree local;
        local.sizedFile("d/w", kSize, 1)
            .sizedFile("d/x", kSize, 1)
            .sizedFile("d/y", kSize, 2)
            .sizedFile("d/z", kSize, 2);
        CompareEngine runEngine;
        FakeHost runHost;
        runEngine.shortcuts = GetParam().shortcuts;
        runEngine.job().sameOptions = sameOptions;
        runEngine.job().sourceFolders = {local.dir("d")};
        runEngine.job().destFolders = runEngine.job().sourceFolders;
        const int32_t lastScan = sameOptions ? kPhaseScanningSource : kPhaseScanningDestination;
        runHost.onScanCount = [&](int32_t count) {
            if (runEngine.phase() == lastScan && count == 4) {
                std::remove(local.path("d/x").c_str());
            }
        };

        test::runJob(runEngine, runHost);

        const std::vector<std::string> lines = test::pairingLines(runHost.lines);
        const std::string gone = messageText(MessageId::kReadFailed, local.path("d/x"));
        EXPECT_EQ(std::count(lines.begin(), lines.end(), gone), 1);
        EXPECT_EQ(lines.size(), 2u); // and the pair of w and y, or of y and z
        ASSERT_EQ(runHost.pairs.size(), 1u);
        EXPECT_EQ(runEngine.comparisonsDone(), runEngine.comparisonsTotal());
    }
}

INSTANTIATE_TEST_SUITE_P(Shortcuts,
                         ReadFailures,
                         ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& param) {
                             std::string name = param.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
} // namespace vesk
