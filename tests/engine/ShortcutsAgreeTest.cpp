// Every shortcut of the pairing (checksum rejection, the checksum index, transitive equality,
// parallel reads, checksums prepared ahead on helper threads, the destination copied group by
// group with one set of folders) changes only the cost: a table of scenarios must give the same
// log lines, the same same-files records and the same surviving files with each shortcut on and
// off.

#include "engine/CompareEngine.h"
#include "model/DeletePriority.h"
#include "tests/support/EngineRun.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempTree.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>

namespace vesk {
namespace {

using test::FakeHost;
using test::TempTree;

struct Outcome
{
    std::vector<std::string> lines; // without the timed lines
    std::vector<SamePair> pairs;
    std::vector<std::string> remaining;

    bool operator==(const Outcome&) const = default;
};

// Files of one size whose heads collide in classes and whose tails differ late; with
// `hardLink`, a second name of one file as well.
void makeTree(TempTree& tree, bool hardLink)
{
    const std::string headA(3000, 'A');
    const std::string headB(3000, 'B');
    const std::string tail(200000, 't');
    int n = 0;
    auto add = [&](const std::string& folder, const std::string& content, int64_t mtime) {
        const std::string rel = folder + "/f" + std::to_string(n++);
        tree.file(rel, content).setMtime(rel, mtime);
    };
    // Three copies of X, two of Y (X and Y share their head), one that differs from X in the
    // last byte only, and three unique files with head B.
    const std::string x = headA + tail + "x";
    const std::string y = headA + tail + "y";
    std::string lastByte = x;
    lastByte.back() = 'z';
    add("one", x, 1000000300);
    add("two", x, 1000000100);
    add("two/deep", x, 1000000200);
    add("one", y, 1000000400);
    add("two", y, 1000000500);
    add("one", lastByte, 1000000600);
    for (int i = 0; i < 3; ++i) {
        add("two", headB + tail + std::to_string(i % 10), 1000000700 + i);
    }
    // Small files of another size: a pair and a hard link of one of them.
    add("one", "small-content", 1000000800);
    add("two", "small-content", 1000000900);
    if (hardLink) {
        tree.hardlink("two/link", "one/f" + std::to_string(n - 2));
    }
}

Outcome runScenario(bool sameOptions, bool deleting, unsigned shortcutMask, bool hardLink = true)
{
    TempTree tree;
    makeTree(tree, hardLink);
    CompareEngine engine;
    FakeHost host;
    CompareJob& job = engine.job();
    job.includeSubfolders = {true, true};
    job.deletePriority = defaultDeletePriority();
    job.noDelete = !deleting;
    if (sameOptions) {
        job.sameOptions = true;
        job.sourceFolders = {tree.dir("one"), tree.dir("two")};
        job.destFolders = job.sourceFolders;
    } else {
        // Overlapping sides: the destination holds the source folder too.
        job.sourceFolders = {tree.dir("one")};
        job.destFolders = {tree.dir("two"), tree.dir("one")};
    }
    engine.shortcuts.checksums = shortcutMask & 1;
    engine.shortcuts.checksumIndex = shortcutMask & 2;
    engine.shortcuts.transitiveEquality = shortcutMask & 4;
    engine.worker().comparer().setForceParallelReads(shortcutMask & 8);
    engine.shortcuts.checksumHelpers = (shortcutMask & 16) ? 2 : 0;
    engine.shortcuts.copyGroupByGroup = shortcutMask & 32;
    engine.shortcuts.folderHandles = shortcutMask & 64;
    engine.shortcuts.scanHelper = (shortcutMask & 128) ? 1 : 0;
    test::runJob(engine, host);

    Outcome out;
    // The first line and the last two carry times.
    out.lines.assign(host.lines.begin() + 1, host.lines.end() - 2);
    for (std::string& line : out.lines) {
        // Paths differ between the temporary trees; keep what follows the root.
        for (size_t at; (at = line.find(tree.root())) != std::string::npos;) {
            line.replace(at, tree.root().size(), "<root>/");
        }
    }
    out.pairs = host.pairs;
    for (SamePair& p : out.pairs) {
        p.keepFolder = p.keepFolder.substr(tree.root().size());
        p.deleteFolder = p.deleteFolder.substr(tree.root().size());
    }
    for (const auto& e : std::filesystem::recursive_directory_iterator(tree.root())) {
        out.remaining.push_back(e.path().string().substr(tree.root().size()));
    }
    std::sort(out.remaining.begin(), out.remaining.end());
    return out;
}

TEST(ShortcutsAgreeTest, EveryShortcutCombinationGivesTheSameResults)
{
    setCurrentLanguage(Language::English);
    // Without a hard link every file is listed once, which lets one set of folders recognise
    // mirror pairs by the walk order instead of by lists of known-equal files.
    for (bool hardLink : {true, false}) {
        for (bool sameOptions : {true, false}) {
            for (bool deleting : {false, true}) {
                const Outcome reference = runScenario(sameOptions, deleting, 0, hardLink);
                EXPECT_FALSE(reference.lines.empty());
                for (unsigned mask = 1; mask < 256; ++mask) {
                    EXPECT_EQ(runScenario(sameOptions, deleting, mask, hardLink), reference)
                        << "hard link " << hardLink << ", same options " << sameOptions
                        << ", deleting " << deleting << ", shortcut mask " << mask;
                }
            }
        }
    }
}

// The groups of identical files the pairs of a run name, as sorted lists of "status path"
// ("listed" for a file some pair would delete, "kept" for the others).
std::vector<std::vector<std::string>> groupsOf(const std::vector<SamePair>& pairs)
{
    std::map<std::string, std::string> parent;
    std::map<std::string, bool> listed;
    std::function<std::string(const std::string&)> root = [&](const std::string& x) {
        return parent[x] == x ? x : root(parent[x]);
    };
    for (const SamePair& p : pairs) {
        const std::string keep = p.keepFolder + p.keepName;
        const std::string other = p.deleteFolder + p.deleteName;
        for (const std::string& x : {keep, other}) {
            parent.try_emplace(x, x);
            listed.try_emplace(x, false);
        }
        listed[other] = true;
        parent[root(other)] = root(keep);
    }
    std::map<std::string, std::vector<std::string>> groups;
    for (const auto& [file, ignored] : parent) {
        groups[root(file)].push_back((listed[file] ? "listed " : "kept ") + file);
    }
    std::vector<std::vector<std::string>> out;
    for (auto& [key, files] : groups) {
        std::sort(files.begin(), files.end());
        out.push_back(files);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Within one set of folders, a listing run that reports classes instead of every pair names
// the same groups with every file in the same role, whatever the delete priority can or
// cannot tell apart.
TEST(ShortcutsAgreeTest, ClassesInsteadOfPairsGiveTheSameGroupsAndRoles)
{
    setCurrentLanguage(Language::English);
    for (unsigned seed = 1; seed <= 6; ++seed) {
        TempTree tree;
        std::mt19937 rng(seed);
        // Five contents of one size, up to five copies each; times and name lengths drawn from
        // few values so the rules often cannot tell copies apart.
        for (int file = 0; file < 18; ++file) {
            const int content = static_cast<int>(rng() % 5);
            const std::string rel = std::string(rng() % 2 ? "a/" : "b/sub/")
                                    + std::string(1 + rng() % 3, 'n') + std::to_string(file);
            tree.file(rel, std::string(4000, 'c') + std::to_string(content));
            tree.setMtime(rel, 1000000000 + 100 * static_cast<int64_t>(rng() % 3));
        }
        auto run = [&](bool everyPair, bool checksums) {
            CompareEngine engine;
            FakeHost host;
            CompareJob& job = engine.job();
            job.includeSubfolders = {true, true};
            // Odd seeds: the date alone, which leaves copies of one time untold apart.
            job.deletePriority =
                seed % 2 ? std::vector<int32_t>{dtNewDate, -1} : defaultDeletePriority();
            job.sameOptions = true;
            job.sourceFolders = {tree.dir("a"), tree.dir("b")};
            job.destFolders = job.sourceFolders;
            engine.reportEveryPair = everyPair;
            engine.reportPairLines = everyPair;
            engine.shortcuts.checksums = checksums;
            engine.shortcuts.checksumIndex = checksums;
            test::runJob(engine, host);
            return groupsOf(host.pairs);
        };
        const auto reference = run(true, true);
        EXPECT_FALSE(reference.empty());
        for (bool checksums : {true, false}) {
            EXPECT_EQ(run(false, checksums), reference) << "seed " << seed;
        }
    }
}

} // namespace
} // namespace vesk
