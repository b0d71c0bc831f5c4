// The archive options of `vesk`: parsing them into the job, the refusals, and runs of the
// program in each archive mode with their CSV and JSON results.

#include "archive/SevenZipBackend.h"
#include "console/ConsoleOptions.h"
#include "console/ResultFiles.h"
#include "model/CompareJob.h"
#include "settings/JobBuilder.h"
#include "tests/console/RunVesk.h"
#include "tests/engine/ArchiveWriter.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vesk {
namespace {

using test::TempTree;
using test::writeArchive;

// Forwards to parseArguments so every test here parses a command line the same way.
ParsedArguments parse(const std::vector<std::string>& args)
{
    return parseArguments(args);
}

// The job the console would run for these options.
std::string buildJob(const ConsoleOptions& options, const std::string& cwd, CompareJob& job)
{
    // Settings come first: when prepareSettings fails, its message is returned and the job is left
    // alone; an empty result from both steps means the job was built.
    ConsoleSettings settings;
    if (std::string error = prepareSettings(options, cwd, settings); !error.empty()) {
        return error;
    }
    RunDisplaySettings display;
    return vesk::buildJob(options, settings, job, display);
}

using Kinds = std::array<bool, 6>;
// One flag per archive kind. The cases below put zip at index 1, 7z at 5, tar at 4 and lzh at 0,
// with rar and cab on 2 and 3; kAll is what a kinds option given without a list selects.
constexpr Kinds kAll = {true, true, true, true, true, true};
// No kind selected: archives on that side are not searched.
constexpr Kinds kNone = {};

TEST(ArchiveOptionsTest, KindsAreOptionalAndCommaSeparated)
{
    // source and dest stay nullopt when their option was not given at all, which the parser keeps
    // apart from an option given with kinds.
    struct Case
    {
        std::vector<std::string> args;
        std::optional<Kinds> source;
        std::optional<Kinds> dest;
        std::vector<std::string> folders;
    };
    // Kinds are case-insensitive ('7Z') and may have spaces after commas ('tar, lzh'); a bare
    // option selects every kind.
    const Case cases[] = {
        {{"--src-archives", "a"}, kAll, std::nullopt, {"a"}},
        {{"--dest-archives=zip,7Z", "a"}, std::nullopt, Kinds{0, 1, 0, 0, 0, 1}, {"a"}},
        {{"--src-archives", "tar, lzh", "a"}, Kinds{1, 0, 0, 0, 1, 0}, std::nullopt, {"a"}},
        // A next argument that is no list of kinds is a folder.
        {{"--src-archives", "zip2", "a"}, kAll, std::nullopt, {"zip2", "a"}},
        {{"--src-archives", "./zip"}, kAll, std::nullopt, {"./zip"}},
        // Repeated options add up.
        {{"--src-archives=rar", "--src-archives=cab", "a"},
         Kinds{0, 0, 1, 1, 0, 0},
         std::nullopt,
         {"a"}},
    };
    for (const Case& c : cases) {
        const ParsedArguments p = parse(c.args);
        // A case that does not parse as a run stops here with the parser's error, so the field
        // checks never read half-filled options.
        ASSERT_EQ(p.action, ConsoleAction::Run) << p.error;
        EXPECT_EQ(p.options.sourceArchives, c.source) << ::testing::PrintToString(c.args);
        EXPECT_EQ(p.options.destArchives, c.dest) << ::testing::PrintToString(c.args);
        EXPECT_EQ(p.options.folders, c.folders) << ::testing::PrintToString(c.args);
    }
}

TEST(ArchiveOptionsTest, RefusesWhatCannotApply)
{
    struct Case
    {
        std::vector<std::string> args;
        std::string expectedInError;
    };
    // Refused in turn: a kind outside the six ('gz'), an empty list, the three archive modifiers
    // with no archive option, member-by-member comparing when only one side of a
    // source/destination run searches archives, a backend name other than the two accepted, and an
    // empty backend name.
    const Case cases[] = {
        {{"--src-archives=zip,gz", "a"}, "'--src-archives'"},
        {{"--dest-archives=", "a"}, "'--dest-archives'"},
        {{"--members-individually", "a"}, "'--members-individually'"},
        {{"--sfx", "a"}, "'--sfx'"},
        {{"--stop-on-extract-error", "a"}, "'--stop-on-extract-error'"},
        {{"--members-individually", "--src-archives", "-s", "a", "-d", "b"},
         "both --src-archives and --dest-archives"},
        {{"--archive-backend", "7z", "--src-archives", "a"}, "'libarchive' or '7zip'"},
        {{"--archive-backend=", "--src-archives", "a"}, "'--archive-backend'"},
    };
    for (const Case& c : cases) {
        const ParsedArguments p = parse(c.args);
        EXPECT_EQ(p.action, ConsoleAction::UsageError) << ::testing::PrintToString(c.args);
        // Only the quoted option or phrase must appear, so the wording around it may change
        // without breaking these cases.
        EXPECT_NE(p.error.find(c.expectedInError), std::string::npos) << p.error;
    }
}

TEST(ArchiveOptionsTest, ArchiveBackendIsLibarchiveUnlessNamed)
{
    // Backend names are case-insensitive ('7ZIP') and the last --archive-backend wins; the third
    // case also shows the option is taken with no archive option at all.
    const std::pair<std::vector<std::string>, ArchiveBackendKind> cases[] = {
        {{"--src-archives", "a"}, ArchiveBackendKind::Libarchive},
        {{"--archive-backend", "7zip", "--src-archives", "a"}, ArchiveBackendKind::SevenZip},
        {{"--archive-backend=7ZIP", "--archive-backend=libarchive", "a"},
         ArchiveBackendKind::Libarchive},
    };
    for (const auto& [args, kind] : cases) {
        const ParsedArguments p = parse(args);
        ASSERT_EQ(p.action, ConsoleAction::Run) << p.error;
        EXPECT_EQ(p.options.archiveBackend, kind) << ::testing::PrintToString(args);
    }
}

TEST(ArchiveOptionsTest, BuildsTheArchiveFieldsOfTheJob)
{
    TempTree tree;
    const std::string s = tree.dir("s");
    const std::string d = tree.dir("d");
    // Every archive option at once: the source limited to zip, the destination given without a
    // list, plus the three modifiers.
    ParsedArguments p = parse({"-s",
                               s,
                               "-d",
                               d,
                               "--src-archives=zip",
                               "--dest-archives",
                               "--members-individually",
                               "--sfx",
                               "--stop-on-extract-error"});
    ASSERT_EQ(p.action, ConsoleAction::Run) << p.error;
    CompareJob job;
    // The folders are already absolute, so the working directory passed here does not change them.
    ASSERT_EQ(buildJob(p.options, "/", job), "");
    EXPECT_EQ(job.archiveTypes[kSource], (Kinds{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(job.archiveTypes[kDestination], kAll);
    EXPECT_TRUE(job.arcMembersIndividually);
    EXPECT_TRUE(job.arcIncludeSfx);
    EXPECT_FALSE(job.arcIgnoreErrors);
    // --stop-on-extract-error without --yes leaves a question open for extraction failures, so the
    // run may ask.
    EXPECT_TRUE(mayAskQuestions(job, p.options));

    // Without the options: nothing searched inside archives, errors skipped without asking.
    p = parse({"-s", s, "-d", d});
    // The same job is built again: each archive field checked below is reset by the builder, not
    // left over from the first build.
    ASSERT_EQ(buildJob(p.options, "/", job), "");
    EXPECT_EQ(job.archiveTypes[kSource], kNone);
    EXPECT_EQ(job.archiveTypes[kDestination], kNone);
    EXPECT_TRUE(job.arcIgnoreErrors);
    EXPECT_FALSE(job.arcMembersIndividually);
    EXPECT_FALSE(mayAskQuestions(job, p.options));

    // --yes answers without asking.
    p = parse({"-s", s, "-d", d, "--src-archives", "--stop-on-extract-error", "--yes"});
    ASSERT_EQ(buildJob(p.options, "/", job), "");
    // --yes answers the extraction question in advance, so nothing is left to ask.
    EXPECT_FALSE(mayAskQuestions(job, p.options));
}

TEST(ArchiveOptionsTest, OneSetOfFoldersSearchesWithTheKindsOfBothOptions)
{
    TempTree tree;
    // A single positional folder makes one set of folders; the kinds of both options are merged
    // and used on both sides, here zip (index 1) and tar (index 4).
    const ParsedArguments p = parse(
        {tree.dir("a"), "--dest-archives=tar", "--src-archives=zip", "--members-individually"});
    ASSERT_EQ(p.action, ConsoleAction::Run) << p.error;
    CompareJob job;
    ASSERT_EQ(buildJob(p.options, "/", job), "");
    EXPECT_TRUE(job.sameOptions);
    EXPECT_EQ(job.archiveTypes[kSource], (Kinds{0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(job.archiveTypes[kDestination], job.archiveTypes[kSource]);
}

TEST(ArchiveOptionsTest, PairPathsJoinArchiveAndMember)
{
    // Exactly one slash joins the two parts whether the folder ends in a slash or not, and the
    // root gains no second slash.
    EXPECT_EQ(pairPath("/d/a.zip", "x/m.txt"), "/d/a.zip/x/m.txt");
    EXPECT_EQ(pairPath("/d/", "f.txt"), "/d/f.txt");
    EXPECT_EQ(pairPath("/d", "f.txt"), "/d/f.txt");
    EXPECT_EQ(pairPath("/", "f.txt"), "/f.txt");
}

// ---- Runs of the program ----

const std::string kAlpha = "alpha alpha alpha alpha\n";
// Both contents are 24 bytes, the group size the JSON checks expect, and differ only in their
// text.
const std::string kBravo = "bravo bravo bravo bravo\n";

// lstat does not follow a final symbolic link, so a dangling link still counts as existing.
bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(VeskArchiveRunTest, DestinationArchiveFullyFoundIsDeletedAndReported)
{
    TempTree tree;
    // The source holds a.txt and b.txt; old.zip holds copies of both, more.tar a copy of a.txt
    // plus c.txt, which nothing else has.
    tree.file("src/a.txt", kAlpha).file("src/b.txt", kBravo);
    const std::string dst = tree.dir("dst");
    writeArchive(dst + "old.zip", "zip", {{"a.txt", kAlpha}, {"b.txt", kBravo}});
    writeArchive(dst + "more.tar", "ustar", {{"a.txt", kAlpha}, {"c.txt", "only here\n"}});
    const std::string json = tree.path("out.json");
    const std::string csv = tree.path("out.csv");

    // --lang en fixes the wording of the deletion message; --yes lets --delete act without asking.
    const test::VeskResult r = test::runVesk({"--lang",
                                              "en",
                                              "-s",
                                              tree.dir("src"),
                                              "-d",
                                              dst,
                                              "--dest-archives",
                                              "--delete",
                                              "--yes",
                                              "--json",
                                              json,
                                              "--unmatched",
                                              "--csv",
                                              csv});

    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Every member of old.zip has a source copy, so the whole archive is deleted; more.tar also
    // holds c.txt and so stays, its a.txt only listed.
    EXPECT_FALSE(exists(dst + "old.zip"));
    EXPECT_TRUE(exists(dst + "more.tar"));
    EXPECT_NE(r.out.find("Deleted \"" + dst + "old.zip\"."), std::string::npos) << r.out;
    const std::string written = test::readFile(json);
    const std::string src = tree.dir("src");
    // The copy in the archive kept is listed, the one in the archive deleted is deleted.
    const auto file = [](const std::string& path, const char* status) {
        return "{\"path\":\"" + path + "\",\"status\":\"" + status + "\"}";
    };
    // Within each group the order is: the copy in the kept archive, the copy in the deleted
    // archive, then the source file closing the group.
    EXPECT_NE(written.find(file(dst + "more.tar/a.txt", "listed") + ","
                           + file(dst + "old.zip/a.txt", "deleted") + ","
                           + file(src + "a.txt", "kept") + "]"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find(file(dst + "old.zip/b.txt", "deleted") + ","
                           + file(src + "b.txt", "kept") + "]"),
              std::string::npos)
        << written;
    // An unmatched member is reported as the archive path followed by its member path.
    EXPECT_NE(written.find("\"unmatched\":[\"" + dst + "more.tar/c.txt\"]"), std::string::npos)
        << written;
    // The CSV lists what stays: the member of the archive kept, by member path and archive.
    EXPECT_EQ(test::readFile(csv).find("\"a.txt\",\"" + dst + "more.tar\",\"a.txt\",\""
                                       + tree.path("src") + "\","),
              3u);
}

TEST(VeskArchiveRunTest, SourceArchivesDeleteDestinationCopies)
{
    TempTree tree;
    writeArchive(tree.dir("src") + "set.7z", "7zip", {{"x/a.txt", kAlpha}});
    tree.file("dst/copy.txt", kAlpha).file("dst/other.txt", kBravo);
    const std::string json = tree.path("out.json");

    const test::VeskResult r = test::runVesk({"-q",
                                              "-s",
                                              tree.dir("src"),
                                              "-d",
                                              tree.dir("dst"),
                                              "--src-archives=7z",
                                              "--delete",
                                              "--yes",
                                              "--json",
                                              json,
                                              "--unmatched"});

    EXPECT_EQ(r.exitCode, 0) << r.err;
    // With --src-archives alone, a member inside a source archive is enough to delete a plain
    // destination file.
    EXPECT_FALSE(exists(tree.path("dst/copy.txt")));
    EXPECT_TRUE(exists(tree.path("dst/other.txt")));
    // The whole JSON text is compared exactly: one group of size 24 with the destination copy
    // deleted before the kept archive member, then the unmatched file, then a final newline.
    EXPECT_EQ(test::readFile(json),
              "{\"groups\":[{\"size\":24,\"files\":[{\"path\":\"" + tree.path("dst/copy.txt")
                  + "\",\"status\":\"deleted\"},{\"path\":\"" + tree.dir("src")
                  + "set.7z/x/a.txt\",\"status\":\"kept\"}]}],\"unmatched\":[\""
                  + tree.path("dst/other.txt") + "\"]}\n");
}

TEST(VeskArchiveRunTest, MembersOfOneSetAreListedOnce)
{
    TempTree tree;
    const std::string set = tree.dir("set");
    // one.zip/a.txt and two.tar/b/a.txt have the same content; two.tar/c.txt pairs with nothing.
    writeArchive(set + "one.zip", "zip", {{"a.txt", kAlpha}});
    writeArchive(set + "two.tar", "ustar", {{"b/a.txt", kAlpha}, {"c.txt", kBravo}});
    const std::string json = tree.path("out.json");

    // One positional folder with --members-individually compares the members of every archive in
    // it against each other; no --delete is given, so nothing is removed.
    const test::VeskResult r = test::runVesk(
        {"-q", set, "--src-archives", "--members-individually", "--json", json, "--unmatched"});

    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string written = test::readFile(json);
    // One group of the two members, one of them kept, the other listed.
    EXPECT_NE(written.find("{\"groups\":[{\"size\":24,\"files\":[{\"path\":\"" + set
                           + "one.zip/a.txt\",\"status\":\""),
              std::string::npos)
        << written;
    // Cut at the unmatched list so the counts below see only the groups.
    const std::string groups = written.substr(0, written.find("\"unmatched\""));
    EXPECT_NE(groups.find("},{\"path\":\"" + set + "two.tar/b/a.txt\",\"status\":\""),
              std::string::npos)
        << written;
    EXPECT_EQ(std::count(groups.begin(), groups.end(), '{'), 4) << written; // 1 + 1 + 2 files
    // Which member is kept is not fixed here, only that one is kept and one listed.
    EXPECT_NE(groups.find("\"kept\""), std::string::npos) << written;
    EXPECT_NE(groups.find("\"listed\""), std::string::npos) << written;
    EXPECT_NE(written.find("\"unmatched\":[\"" + set + "two.tar/c.txt\"]"), std::string::npos)
        << written;
    EXPECT_TRUE(exists(set + "one.zip"));
}

TEST(VeskArchiveRunTest, ExtractErrorStopsTheRunOnlyWhenAsked)
{
    TempTree tree;
    const std::string data = "stored member data that will be damaged\n";
    const std::string bad = tree.dir("dst") + "bad.zip";
    // Stored without compression, the member's bytes appear verbatim in the file, so find can
    // locate them.
    writeArchive(bad, "zip", {{"m.txt", data}}, {}, "zip:compression=store");
    {
        std::ifstream in(bad, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Flips one bit of the sixth byte of the member's data; the checks below expect extracting
        // m.txt to fail.
        bytes[bytes.find(data) + 5] ^= 0x20;
        in.close();
        // The reader is closed before the same file is rewritten, truncated, with the changed
        // bytes.
        std::ofstream(bad, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The source has the undamaged text, so the member would pair with it if it could be
    // extracted.
    tree.file("src/m.txt", data);
    // --dest-archives makes the run open bad.zip; --lang en fixes the failure message checked
    // below.
    const std::vector<std::string> base = {
        "--lang", "en", "-s", tree.dir("src"), "-d", tree.dir("dst"), "--dest-archives"};
    const std::string failed = "Failed to extract \"m.txt\" from archive \"" + bad + "\".";

    // Reported and skipped.
    test::VeskResult r = test::runVesk(base);
    // Without --stop-on-extract-error the failure is printed and the run still ends with 0.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(failed), std::string::npos) << r.out;

    // A question needs a terminal.
    std::vector<std::string> args = base;
    args.push_back("--stop-on-extract-error");
    r = test::runVesk(args);
    // Asking needs a terminal on standard input; without one the run refuses with exit code 2.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--stop-on-extract-error asks on the terminal"), std::string::npos)
        << r.err;

    // Answered on the terminal: No stops the run.
    test::VeskRun onTerminal;
    onTerminal.args = args;
    onTerminal.stdinOnTerminal = true;
    onTerminal.terminalInput = "n\n";
    r = test::runVesk(onTerminal);
    // The answer 'n' ends the run with exit code 130, after the failure was printed.
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.out.find(failed), std::string::npos) << r.out;

    // With --yes it stops without asking.
    args.push_back("--yes");
    r = test::runVesk(args);
    // --yes stops without a question, and bad.zip is kept since no --delete was given.
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_TRUE(exists(bad));
}

// Every archive mode finds the same pairs and deletes the same files whichever backend reads
// the archives: each run has a fresh copy of the tree, and the JSON results and what is left
// must be the same.
TEST(VeskArchiveRunTest, EachModeGivesTheSameResultWithEitherBackend)
{
    // When the 7zip backend cannot be loaded the test is skipped, reporting loadError.
    if (SevenZipBackend probe; !probe.isLoaded()) {
        GTEST_SKIP() << probe.loadError();
    }
    // The fixture folder must be named by VESK_FIXTURES; unset, the test fails rather than skips.
    const char* fixtures = std::getenv("VESK_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const std::filesystem::path archives = std::filesystem::path(fixtures) / "archives";
    // Archives, plain copies of their files, and the same files packed as other kinds.
    auto makeTree = [&](TempTree& tree) {
        // The truncated zip holds copies of the plain files but cannot be listed whole: it is
        // never deleted.
        for (const char* name : {"own-set.zip",
                                 "own-set.cab",
                                 "own-set.lzh",
                                 "own-set.tgz",
                                 "own-zip-truncated.zip",
                                 "zip-encrypted.zip"}) {
            // copy_file fails when the target exists, which a fresh tree for every run rules out.
            std::filesystem::copy_file(archives / name, tree.dir("a") + name);
        }
        for (const char* name : {"own-set.7z", "own-set.tar.bz2", "own-set.txz"}) {
            std::filesystem::copy_file(archives / name, tree.dir("r") + name);
        }
        std::filesystem::copy(
            archives / "own-set-src", tree.dir("p"), std::filesystem::copy_options::recursive);
    };
    struct Mode
    {
        const char* name;
        std::vector<std::string> args; // folders as a, p, r below the tree
    };
    // Each mode names folders by single letters, turned into tree folders below; a and r are both
    // searched as archives only in the last two modes.
    const Mode modes[] = {
        {"source archives", {"-s", "a", "-d", "p", "--src-archives"}},
        {"destination archives", {"-s", "p", "-d", "a", "--dest-archives"}},
        {"member by member",
         {"-s", "a", "-d", "r", "--src-archives", "--dest-archives", "--members-individually"}},
        {"whole archives", {"-s", "a", "-d", "r", "--src-archives", "--dest-archives"}},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        // Index 0 holds the libarchive run, index 1 the 7zip run.
        std::string results[2];
        std::vector<std::string> left[2];
        for (int b = 0; b < 2; ++b) {
            TempTree tree;
            makeTree(tree);
            // --delete with --yes lets every mode remove files without a question; -r searches
            // subfolders.
            std::vector<std::string> args = {"-q", "-r", "--zero", "--delete", "--yes"};
            for (const std::string& arg : mode.args) {
                // Options all have two or more characters, so only the folder letters become tree
                // paths.
                args.push_back(arg.size() == 1 ? tree.dir(arg) : arg);
            }
            const std::string json = tree.path("out.json");
            args.insert(args.end(),
                        {"--json",
                         json,
                         "--unmatched",
                         "--archive-backend",
                         b == 0 ? "libarchive" : "7zip"});
            const test::VeskResult r = test::runVesk(args);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            results[b] = test::readFile(json);
            // Paths below the tree, the same in both runs.
            for (std::string::size_type at;
                 (at = results[b].find(tree.root())) != std::string::npos;) {
                // Each occurrence of the root, trailing slash included, becomes 'TREE/'; the
                // search restarts from the start and ends when none is left.
                results[b].replace(at, tree.root().size(), "TREE/");
            }
            // What is left, relative to the root, includes out.json; it is sorted because
            // directory iteration order is unspecified.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.root())) {
                left[b].push_back(entry.path().string().substr(tree.root().size()));
            }
            std::sort(left[b].begin(), left[b].end());
        }
        EXPECT_EQ(results[1], results[0]);
        EXPECT_EQ(left[1], left[0]);
        EXPECT_TRUE(std::count(left[1].begin(), left[1].end(), "a/own-zip-truncated.zip"));
        // Member by member only lists; the other modes delete.
        const bool lists = std::string(mode.name) == "member by member";
        // A run that found nothing would pass both equality checks, so each mode must also show
        // its expected status.
        EXPECT_NE(results[0].find(lists ? "\"listed\"" : "\"deleted\""), std::string::npos)
            << results[0];
    }
}

} // namespace
} // namespace vesk
