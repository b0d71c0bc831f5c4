// The archive modes of a run, end to end on small trees: members of source archives against
// plain files, plain files against members of destination archives, member by member, and
// whole archives; the log lines and same-files records of each, the deletions they may make,
// extraction errors, and the temporary files a run leaves (none).

#include "archive/LibarchiveBackend.h"
#include "engine/CompareEngine.h"
#include "tests/engine/ArchiveWriter.h"
#include "tests/support/EngineRun.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempTree.h"
#include "text/MessageIds.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace vesk {
namespace {

using test::FakeHost;
using test::Member;
using test::OwnTmpdir;
using test::TempTree;
using test::writeArchive;

// Uses lstat, so a symbolic link counts as existing even when its target is gone; any lstat
// failure reads as "not there".
bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Flips one byte of a member stored uncompressed, so that its data no longer has its CRC.
void corruptStoredData(const std::string& archivePath, const std::string& data)
{
    // Reads the whole archive into memory, rewrites it in place and truncates the file to the same
    // length, so only one byte of the file changes.
    std::ifstream in(archivePath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The member is written uncompressed, so its text appears verbatim in the archive bytes.
    // ASSERT_NE returns from this void helper when the text is missing, leaving the archive
    // untouched.
    const size_t at = bytes.find(data);
    ASSERT_NE(at, std::string::npos);
    // XOR with 0x55 always changes the byte while keeping the length. The stored CRC no longer
    // matches, but the member still lists. It needs a text of at least 4 bytes; the one used below
    // has 37.
    bytes[at + 3] = static_cast<char>(bytes[at + 3] ^ 0x55);
    std::ofstream out(archivePath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Gives the log form of a member: for member "a.txt" in "/t/s/a.zip" it gives "a.txt" in
// "/t/s/a.zip", each part in double quotes.
std::string quotedMember(const std::string& archive, const std::string& member)
{
    return "\"" + member + "\" in \"" + archive + "\"";
}

// Quotes each side as given. For a member side built by quotedMember, this puts a second pair of
// quotes around the whole "member in archive" text, and the log is expected to show it that way.
std::string identicalLine(const std::string& left, const std::string& right)
{
    return "\"" + left + "\" and \"" + right + "\" are identical.";
}

// Members of the archives the tests make: two texts of 24 bytes (one size group) and a longer
// one.
const std::string kAlpha = "alpha alpha alpha alpha\n";
// kAlpha and kBravo are both 24 bytes. A 24-byte file of other bytes, as several tests write,
// joins their size group and is compared with them, but it never matches.
const std::string kBravo = "bravo bravo bravo bravo\n";
// 30 bytes, so it sits in a size group of its own unless a test adds another 30-byte file.
const std::string kLong = "a somewhat longer member text\n";

// Selects which sides search archives and whether members are paired one by one; setMode turns
// each value into job settings.
enum class Mode
{
    SourceArchives,
    DestArchives,
    Members,
    Whole
};

// Each test gets a fresh tree, a temporary folder of its own, an engine and a fake host that
// records log lines, same-file pairs, questions and errors.
class ArchiveModesTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The expected log lines below are English text, so the message language must be fixed
        // first.
        setCurrentLanguage(Language::English);
        src = tree.dir("src");
        dst = tree.dir("dst");
        job().sourceFolders = {src};
        job().destFolders = {dst};
        // Deletion starts off and extraction errors start ignored. A test that expects a deletion
        // clears noDelete, and a test that expects an error question clears arcIgnoreErrors, each
        // before run().
        job().noDelete = true;
        job().arcIgnoreErrors = true;
    }

    // The job lives inside the engine, so every change a test makes has to come before run().
    CompareJob& job() { return engine.job(); }

    // Switches every archive type of one side on or off at once.
    void searchArchives(int side, bool on = true) { job().archiveTypes[side].fill(on); }

    // SourceArchives searches only source archives, DestArchives only destination archives.
    // Members and Whole search both sides and differ only in arcMembersIndividually: Whole, for
    // example, gives both sides on and the flag false.
    void setMode(Mode mode)
    {
        searchArchives(kSource, mode != Mode::DestArchives);
        searchArchives(kDestination, mode != Mode::SourceArchives);
        job().arcMembersIndividually = mode == Mode::Members;
    }

    // Runs the job to its end with the fake host answering; host.lines, pairs and questions then
    // hold what the run reported.
    void run() { test::runJob(engine, host); }

    // The log without the header and the closing lines.
    std::vector<std::string> body() const { return test::pairingLines(host.lines); }

    // True only when some log line equals `line` exactly, with no prefix or partial match.
    bool logged(const std::string& line) const
    {
        return std::find(host.lines.begin(), host.lines.end(), line) != host.lines.end();
    }

    // takeAll drains the queue, so a second call within one test returns nothing.
    std::vector<SamePair> deletedPairs()
    {
        std::vector<SamePair> pairs;
        for (const PairRecord& p : engine.deletedPairQueue().takeAll()) {
            pairs.push_back(samePairOf(p));
        }
        return pairs;
    }

    // Drains the queue as deletedPairs does; a second call returns an empty list.
    std::vector<std::string> deletedArchives()
    {
        std::vector<std::string> paths;
        for (std::string& p : engine.deletedArchiveQueue().takeAll()) {
            paths.push_back(std::move(p));
        }
        return paths;
    }

    TempTree tree; // made before TMPDIR moves, so it is not below the test's own
    OwnTmpdir tmp;
    CompareEngine engine;
    FakeHost host;
    std::string src;
    std::string dst;
};

// ---- Source archives ----

struct KindCase
{
    // name labels the test instance; file is the archive name put in the source folder; format and
    // filter go to writeArchive.
    const char* name;
    const char* file;
    const char* format;
    const char* filter;
};

// Lets googletest print a case by its name rather than by its raw bytes.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

class SourceArchiveKinds : public ArchiveModesTest, public ::testing::WithParamInterface<KindCase>
{
};

TEST_P(SourceArchiveKinds, DeletesDestinationFilesFoundInSourceArchive)
{
    const KindCase& k = GetParam();
    const std::string archive = src + k.file;
    // The 'd' entry is a directory. c.txt (30 bytes) has no copy, and b.txt shares its size with
    // both destination files but matches neither.
    writeArchive(archive,
                 k.format,
                 {{"docs", "", 'd'}, {"docs/a.txt", kAlpha}, {"b.txt", kBravo}, {"c.txt", kLong}},
                 k.filter);
    tree.file("dst/copy-of-a.txt", kAlpha).file("dst/other.txt", std::string(24, 'x'));
    setMode(Mode::SourceArchives);
    // Without confirmDelete, the matched destination file is deleted without a question.
    job().noDelete = false;

    run();

    // The log has only the match and its deletion. b.txt against other.txt is compared but
    // reported nowhere.
    EXPECT_EQ(body(),
              (std::vector<std::string>{
                  identicalLine(quotedMember(archive, "docs/a.txt"), dst + "copy-of-a.txt"),
                  "Deleted \"" + dst + "copy-of-a.txt\"."}));
    EXPECT_FALSE(exists(dst + "copy-of-a.txt"));
    EXPECT_TRUE(exists(dst + "other.txt"));
    EXPECT_TRUE(exists(archive));
    // A pair whose file was deleted goes to the deleted-pair queue, not to the host's same-files
    // list.
    EXPECT_TRUE(host.pairs.empty());
    const std::vector<SamePair> deleted = deletedPairs();
    ASSERT_EQ(deleted.size(), 1u);
    // On the kept side, the name is the path inside the archive and the folder is the archive file
    // itself.
    EXPECT_EQ(deleted[0].keepName, "docs/a.txt");
    EXPECT_EQ(deleted[0].keepFolder, archive);
    EXPECT_EQ(deleted[0].deleteName, "copy-of-a.txt");
    EXPECT_EQ(deleted[0].deleteFolder, tree.path("dst"));
    // The run must end normally, with every counted comparison done.
    EXPECT_FALSE(engine.sourceSideIsFile());
    EXPECT_EQ(engine.phase(), kPhaseFinished);
    EXPECT_EQ(engine.comparisonsDone(), engine.comparisonsTotal());
}

// Zip, plain ustar, gzip-filtered ustar and 7-Zip archives; the last lambda makes each instance's
// name from the case's name.
INSTANTIATE_TEST_SUITE_P(Kinds,
                         SourceArchiveKinds,
                         ::testing::Values(KindCase{"zip", "a.zip", "zip", ""},
                                           KindCase{"tar", "a.tar", "ustar", ""},
                                           KindCase{"targz", "a.tar.gz", "ustar", "gzip"},
                                           KindCase{"sevenzip", "a.7z", "7zip", ""}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ArchiveModesTest, SourceArchivesWithNoDeleteListMemberOnTheKeptSide)
{
    const std::string archive = src + "a.zip";
    writeArchive(archive, "zip", {{"a.txt", kAlpha}, {"b.txt", kBravo}});
    tree.file("dst/one.txt", kAlpha).file("dst/two.txt", kAlpha);
    setMode(Mode::SourceArchives);

    run();

    ASSERT_EQ(host.pairs.size(), 2u);
    for (const SamePair& pair : host.pairs) {
        EXPECT_EQ(pair.keepName, "a.txt");
        EXPECT_EQ(pair.keepFolder, archive);
        EXPECT_EQ(pair.deleteFolder, tree.path("dst"));
        // 24 is the length of kAlpha.
        EXPECT_EQ(pair.size, 24);
        EXPECT_FALSE(pair.mirrorPair);
    }
    EXPECT_EQ(host.pairs[0].deleteName, "two.txt"); // the group lists its latest entry first
    EXPECT_EQ(host.pairs[1].deleteName, "one.txt");
    EXPECT_TRUE(exists(dst + "one.txt"));
    EXPECT_TRUE(exists(dst + "two.txt"));
    // With noDelete set, nothing is to be deleted, so no question is asked.
    EXPECT_TRUE(host.questions.empty());
}

// answer is what the host gives to the single question; deleted and phase are the outcomes
// expected from it.
struct AnswerCase
{
    const char* name;
    Answer answer;
    bool deleted;
    int32_t phase;
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class SourceArchiveAnswers : public ArchiveModesTest,
                             public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(SourceArchiveAnswers, ConfirmationDecides)
{
    const AnswerCase& c = GetParam();
    writeArchive(src + "a.zip", "zip", {{"a.txt", kAlpha}});
    tree.file("dst/one.txt", kAlpha);
    setMode(Mode::SourceArchives);
    job().noDelete = false;
    // confirmDelete makes the engine ask before the deletion; host.answers supplies the reply.
    job().confirmDelete = true;
    host.answers = {c.answer};

    run();

    ASSERT_EQ(host.questions.size(), 1u);
    // The recorded question starts with a line break.
    EXPECT_EQ(host.questions[0], "\nDelete \"" + dst + "one.txt\"?");
    EXPECT_EQ(exists(dst + "one.txt"), !c.deleted);
    // A deleted pair leaves the same-files list, while No keeps the pair listed, so the size is 0
    // or 1.
    EXPECT_EQ(host.pairs.size(), c.deleted ? 0u : 1u);
    EXPECT_EQ(engine.phase(), c.phase);
}

// Only Cancel stops the run; Yes and No both let it finish.
INSTANTIATE_TEST_SUITE_P(Answers,
                         SourceArchiveAnswers,
                         ::testing::Values(AnswerCase{"yes", Answer::Yes, true, kPhaseFinished},
                                           AnswerCase{"no", Answer::No, false, kPhaseFinished},
                                           AnswerCase{
                                               "cancel", Answer::Cancel, false, kPhaseStopped}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ArchiveModesTest, SourceArchiveWithUnsafeMembersNeverLeadsToADeletion)
{
    // The unsafe member is not listed, so the listing is not complete: the archive is treated
    // as damaged and its sound members only list their copies.
    const std::string archive = src + "slip.zip";
    // The first member's path climbs above the archive's folder, while its content matches
    // dst/evil.txt.
    writeArchive(archive, "zip", {{"../evil.txt", kBravo}, {"ok.txt", kAlpha}});
    tree.file("dst/ok-copy.txt", kAlpha).file("dst/evil.txt", kBravo);
    setMode(Mode::SourceArchives);
    job().noDelete = false;

    run();

    EXPECT_EQ(body(),
              (std::vector<std::string>{
                  identicalLine(quotedMember(archive, "ok.txt"), dst + "ok-copy.txt")}));
    EXPECT_TRUE(exists(dst + "ok-copy.txt"));
    EXPECT_TRUE(exists(dst + "evil.txt"));
    // Nothing was extracted to the folder above src and dst.
    EXPECT_FALSE(exists(tree.path("evil.txt")));
    // The sound member's match is still listed as a pair, even though it was not deleted.
    EXPECT_EQ(host.pairs.size(), 1u);
}

// ---- Destination archives ----

TEST_F(ArchiveModesTest, DestinationArchivePartlyFoundStays)
{
    const std::string archive = dst + "d.zip";
    // c.txt has no copy in the source, so the archive is only partly found.
    writeArchive(archive, "zip", {{"a.txt", kAlpha}, {"b.txt", kBravo}, {"c.txt", kLong}});
    tree.file("src/a.txt", kAlpha).file("src/b.txt", kBravo);
    setMode(Mode::DestArchives);
    job().noDelete = false;

    run();

    const std::vector<std::string> lines = body();
    // Exactly the two matches are logged, with no deletion line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(logged(identicalLine(src + "a.txt", quotedMember(archive, "a.txt"))));
    EXPECT_TRUE(logged(identicalLine(src + "b.txt", quotedMember(archive, "b.txt"))));
    EXPECT_TRUE(exists(archive));
    // Each listed pair names the archive as its delete folder and shares its member's name with
    // the source file.
    ASSERT_EQ(host.pairs.size(), 2u);
    for (const SamePair& pair : host.pairs) {
        EXPECT_EQ(pair.keepFolder, tree.path("src"));
        EXPECT_EQ(pair.deleteName, pair.keepName);
        EXPECT_EQ(pair.deleteFolder, archive);
    }
    EXPECT_TRUE(deletedArchives().empty());
}

TEST_F(ArchiveModesTest, DestinationArchiveFullyFoundIsDeleted)
{
    const std::string archive = dst + "d.tar";
    // Every file member of d.tar (x/a.txt, b.txt) has a source copy; x is only a directory entry.
    writeArchive(archive, "ustar", {{"x", "", 'd'}, {"x/a.txt", kAlpha}, {"b.txt", kBravo}});
    const std::string kept = dst + "keep.zip";
    // keep.zip holds z.txt, which has no source copy, so that archive must stay.
    writeArchive(kept, "zip", {{"a.txt", kAlpha}, {"z.txt", std::string(24, 'z')}});
    tree.file("src/a.txt", kAlpha).file("src/b.txt", kBravo);
    setMode(Mode::DestArchives);
    job().noDelete = false;

    run();

    const std::vector<std::string> lines = body();
    ASSERT_GE(lines.size(), 2u);
    // The second-to-last body line reports the archive fully found, and the last one reports its
    // deletion.
    EXPECT_EQ(lines[lines.size() - 2],
              "Matching files inside \"" + archive + "\" are already in the source.");
    EXPECT_EQ(lines.back(), "Deleted \"" + archive + "\".");
    EXPECT_FALSE(exists(archive));
    EXPECT_TRUE(exists(kept));
    EXPECT_TRUE(exists(src + "a.txt"));
    EXPECT_EQ(deletedArchives(), std::vector<std::string>{archive});
    EXPECT_FALSE(logged("Matching files inside \"" + kept + "\" are already in the source."));
}

// setUp runs after the test's own setup, so it can override the job or rewrite the archive. logs29
// is compared with whether the "already in the source" line appears. why, when set, holds the text
// ARCHIVE, which is replaced by the archive path.
struct DestKeepCase
{
    const char* name;
    std::function<void(ArchiveModesTest&, const std::string& archive)> setUp;
    bool logs29;
    // What the line right after the "already in the source" line says of the archive; empty
    // when no line is due (nothing was to be deleted).
    std::string why;
};

void PrintTo(const DestKeepCase& c, std::ostream* os)
{
    *os << c.name;
}

class DestinationArchiveStays : public ArchiveModesTest,
                                public ::testing::WithParamInterface<DestKeepCase>
{
};

TEST_P(DestinationArchiveStays, EvenWhenEveryListedMemberIsFound)
{
    const std::string archive = dst + "d.zip";
    writeArchive(archive, "zip", {{"a.txt", kAlpha}, {"b.txt", kBravo}});
    tree.file("src/a.txt", kAlpha).file("src/b.txt", kBravo);
    setMode(Mode::DestArchives);
    job().noDelete = false;
    // The case's setup comes last, so its settings and any rewritten archive win.
    GetParam().setUp(*this, archive);

    run();

    EXPECT_TRUE(exists(archive));
    const std::string line29 =
        "Matching files inside \"" + archive + "\" are already in the source.";
    EXPECT_EQ(logged(line29), GetParam().logs29);
    const std::vector<std::string> lines = body();
    const auto at = std::find(lines.begin(), lines.end(), line29);
    // next is empty when the "already in the source" line is missing or is the last body line.
    const std::string next = at != lines.end() && at + 1 != lines.end() ? *(at + 1) : "";
    if (GetParam().why.empty()) {
        // With no reason expected, the following line must not be an "Archive ..." refusal line.
        EXPECT_EQ(next.rfind("Archive \"", 0), std::string::npos) << next;
    } else {
        std::string why = GetParam().why;
        // 7 is the length of "ARCHIVE"; the placeholder is swapped for the archive path before the
        // comparison.
        why.replace(why.find("ARCHIVE"), 7, archive);
        EXPECT_EQ(next, "Archive \"" + archive + "\" not deleted, because " + why);
    }
    EXPECT_FALSE(logged("Deleted \"" + archive + "\"."));
    EXPECT_TRUE(deletedArchives().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    DestinationArchiveStays,
    ::testing::Values(
        DestKeepCase{
            "NoDelete",
            [](ArchiveModesTest& fixture, const std::string&) { fixture.job().noDelete = true; },
            true,
            ""},
        DestKeepCase{"AnsweredNo",
                     [](ArchiveModesTest& fixture, const std::string&) {
                         // The deletion is asked about and refused, so the archive stays.
                         fixture.job().confirmDelete = true;
                         fixture.host.answers = {Answer::No};
                     },
                     true,
                     ""},
        // A member left out by the member masks was never looked for.
        DestKeepCase{"MemberMaskLeftOneOut",
                     [](ArchiveModesTest& fixture, const std::string& archive) {
                         writeArchive(archive,
                                      "zip",
                                      {{"a.txt", kAlpha}, {"b.txt", kBravo}, {"c.jpg", kLong}});
                         // With this mask a.txt and b.txt are still compared, as the expected
                         // "already in the source" line shows, but c.jpg is skipped.
                         fixture.job().arcIncludeMask[kDestination] = "*.TXT;";
                     },
                     true,
                     "the file masks left some members of \"ARCHIVE\" out"},
        // A symbolic link inside is part of the archive the program cannot compare.
        DestKeepCase{"HoldsALink",
                     [](ArchiveModesTest&, const std::string& archive) {
                         // The 'l' entry is a symbolic link whose target is "a.txt".
                         writeArchive(
                             archive,
                             "zip",
                             {{"a.txt", kAlpha}, {"b.txt", kBravo}, {"link", "a.txt", 'l'}});
                     },
                     true,
                     "\"ARCHIVE\" could not be listed completely"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ArchiveModesTest, TruncatedDestinationTarIsNeverDeleted)
{
    const std::string full = tree.path("full.tar");
    writeArchive(
        full, "ustar", {{"a.txt", kAlpha}, {"b.txt", kBravo}, {"c.bin", std::string(5000, 'c')}});
    std::ifstream in(full, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // a.txt and b.txt (a header and one block each), then a part of the header of c.bin: the
    // listing shows the first two members and ends in an error.
    const std::string archive = dst + "cut.tar";
    // 2048 bytes hold a.txt and b.txt, each as one 512-byte header plus one 512-byte data block
    // for its 24 bytes. The 100 bytes that follow hold part of c.bin's header: 4*512+100 = 2148.
    tree.file("dst/cut.tar", bytes.substr(0, 4 * 512 + 100));
    tree.file("src/a.txt", kAlpha).file("src/b.txt", kBravo);
    setMode(Mode::DestArchives);
    job().noDelete = false;

    run();

    EXPECT_TRUE(exists(archive));
    EXPECT_FALSE(logged("Deleted \"" + archive + "\"."));
    // A listing that ends in an error still lets the run finish rather than stop.
    EXPECT_EQ(engine.phase(), kPhaseFinished);
}

// ---- Member by member ----

TEST_F(ArchiveModesTest, MembersWithSameOptionsMeetThemselvesAndListMirrorPairsOnce)
{
    const std::string one = src + "one.zip";
    const std::string two = src + "two.tar";
    writeArchive(one, "zip", {{"a.txt", kAlpha}, {"b.txt", kBravo}});
    writeArchive(two, "ustar", {{"copy/a.txt", kAlpha}, {"c.txt", kLong}});
    // With sameOptions and the same folders on both sides, each archive is compared with itself
    // and with the other.
    job().sameOptions = true;
    job().destFolders = job().sourceFolders;
    setMode(Mode::Members);
    job().noDelete = false; // nothing is deleted in this mode anyway

    run();

    // a.txt and copy/a.txt are found from both directions, yet they are listed once, as a mirror
    // pair.
    ASSERT_EQ(host.pairs.size(), 1u);
    const SamePair& pair = host.pairs[0];
    EXPECT_TRUE(pair.mirrorPair);
    EXPECT_EQ(pair.size, 24);
    // Which copy ends up kept is not fixed, so the checks accept either order.
    const bool oneKept = pair.keepFolder == one;
    EXPECT_EQ(pair.keepName, oneKept ? "a.txt" : "copy/a.txt");
    EXPECT_EQ(pair.deleteFolder, oneKept ? two : one);
    EXPECT_EQ(pair.deleteName, oneKept ? "copy/a.txt" : "a.txt");
    EXPECT_EQ(body().size(), 1u);
    EXPECT_TRUE(exists(one));
    EXPECT_TRUE(exists(two));
    // Every member met itself: none is left unmatched.
    for (const FileEntry& e : engine.destList().activeEntries()) {
        EXPECT_TRUE(e.matched) << e.path << " " << e.memberPath();
    }
}

TEST_F(ArchiveModesTest, MembersAcrossSidesAreListedNeverDeleted)
{
    const std::string a = src + "a.7z";
    const std::string b = dst + "b.zip";
    writeArchive(a, "7zip", {{"x/a.txt", kAlpha}, {"b.txt", kBravo}});
    // This b.txt matches kBravo's size but not its content, so only the a.txt members pair up.
    writeArchive(b, "zip", {{"y/a.txt", kAlpha}, {"b.txt", std::string(24, 'b')}});
    setMode(Mode::Members);
    job().noDelete = false;

    run();

    EXPECT_EQ(body(),
              std::vector<std::string>{
                  identicalLine(quotedMember(a, "x/a.txt"), quotedMember(b, "y/a.txt"))});
    ASSERT_EQ(host.pairs.size(), 1u);
    EXPECT_EQ(host.pairs[0].keepName, "x/a.txt");
    EXPECT_EQ(host.pairs[0].keepFolder, a);
    EXPECT_EQ(host.pairs[0].deleteName, "y/a.txt");
    EXPECT_EQ(host.pairs[0].deleteFolder, b);
    // A pair across the source and destination sides is not a mirror pair.
    EXPECT_FALSE(host.pairs[0].mirrorPair);
    EXPECT_TRUE(exists(a));
    EXPECT_TRUE(exists(b));
}

// ---- Whole archives ----

TEST_F(ArchiveModesTest, WholeArchivesWithTheSameMembersAreIdentical)
{
    const std::string a = src + "a.zip";
    const std::string b = dst + "b.tar.gz";
    const std::string c = dst + "c.zip";
    writeArchive(a, "zip", {{"1.txt", kAlpha}, {"2.txt", kBravo}, {"3.txt", kLong}});
    // The same contents under other names and in another order.
    writeArchive(b, "ustar", {{"z/3.txt", kLong}, {"y.txt", kBravo}, {"x.txt", kAlpha}}, "gzip");
    // The same sizes and one member different.
    writeArchive(c, "zip", {{"1.txt", kAlpha}, {"2.txt", std::string(24, 'q')}, {"3.txt", kLong}});
    setMode(Mode::Whole);
    job().noDelete = false;

    run();

    // Whole archives compare by member contents, regardless of member names or order. b matches a
    // and is deleted; c differs in one same-size member and stays.
    EXPECT_EQ(body(), (std::vector<std::string>{identicalLine(a, b), "Deleted \"" + b + "\"."}));
    EXPECT_FALSE(exists(b));
    EXPECT_TRUE(exists(c));
    EXPECT_TRUE(exists(a));
}

TEST_F(ArchiveModesTest, WholeArchiveWithMembersLeftOutByMasksIsOnlyListed)
{
    const std::string a = src + "a.zip";
    const std::string b = dst + "b.zip";
    writeArchive(a, "zip", {{"1.txt", kAlpha}, {"photo.jpg", kLong}});
    writeArchive(b, "zip", {{"1.txt", kAlpha}, {"photo.jpg", std::string(30, 'p')}});
    setMode(Mode::Whole);
    job().noDelete = false;
    // photo.jpg is left out on both sides, and the remaining 1.txt members are equal.
    job().arcIncludeMask = {"*.TXT;", "*.TXT;"};

    run();

    // The archives are reported identical, but b is kept because members were left out, and the
    // refusal follows the match line.
    EXPECT_EQ(body(),
              (std::vector<std::string>{identicalLine(a, b),
                                        "Archive \"" + b
                                            + "\" not deleted, because the file masks left some "
                                              "members of \""
                                            + b + "\" out"}));
    EXPECT_TRUE(exists(b));
    ASSERT_EQ(host.pairs.size(), 1u);
    // In whole mode the pair names the archive file itself, not a member.
    EXPECT_EQ(host.pairs[0].deleteName, "b.zip");
    EXPECT_EQ(host.pairs[0].deleteFolder, dst);
}

// ---- Extraction errors ----

struct ErrorCase
{
    const char* name;
    Mode mode;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExtractionErrors : public ArchiveModesTest, public ::testing::WithParamInterface<ErrorCase>
{
protected:
    // A member that lists but cannot be extracted, against an equal plain file or member.
    void makeTrees()
    {
        // 37 bytes, enough for corruptStoredData to flip its fourth byte.
        const std::string bad = "the data of a member that is damaged\n";
        // The damaged archive sits in the source only in SourceArchives mode, and in the
        // destination in every other mode.
        damaged = (GetParam().mode == Mode::SourceArchives ? src : dst) + "bad.zip";
        // Stored without compression, so corruptStoredData can find the text; the empty braces
        // leave out the filter.
        writeArchive(damaged, "zip", {{"m.txt", bad}}, {}, "zip:compression=store");
        corruptStoredData(damaged, bad);
        switch (GetParam().mode) {
        case Mode::SourceArchives:
            tree.file("dst/m.txt", bad);
            break;
        case Mode::DestArchives:
            tree.file("src/m.txt", bad);
            break;
        case Mode::Members:
        case Mode::Whole:
            // In Members and Whole modes, an intact archive with the same member stands in the
            // source.
            writeArchive(src + "good.zip", "zip", {{"m.txt", bad}});
            break;
        }
        setMode(GetParam().mode);
        job().noDelete = false;
    }
    std::string damaged;
};

TEST_P(ExtractionErrors, NoAnswerStopsTheRun)
{
    makeTrees();
    // With errors not ignored, a failed extraction asks the host whether to go on.
    job().arcIgnoreErrors = false;
    host.answers = {Answer::No};

    run();

    ASSERT_EQ(host.questions.size(), 1u);
    // The fake host records an extraction question as "extract:", then the archive path, a bar,
    // and the member name.
    EXPECT_EQ(host.questions[0], "extract:" + damaged + "|m.txt");
    EXPECT_TRUE(logged("Failed to extract \"m.txt\" from archive \"" + damaged + "\"."));
    // A No answer stops the run: no pair is listed and nothing is deleted.
    EXPECT_EQ(engine.phase(), kPhaseStopped);
    EXPECT_TRUE(host.pairs.empty());
    EXPECT_TRUE(exists(damaged));
}

// Cancel is what the host gives when no answer came: the run stops as after a No.
TEST_P(ExtractionErrors, CancelStopsTheRunAsNoDoes)
{
    makeTrees();
    job().arcIgnoreErrors = false;
    host.answers = {Answer::Cancel};

    run();

    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(engine.phase(), kPhaseStopped);
    EXPECT_TRUE(host.pairs.empty());
    EXPECT_TRUE(exists(damaged));
}

TEST_P(ExtractionErrors, YesAnswerGoesOn)
{
    makeTrees();
    // Yes lets the run go on after logging the failure, and it ends finished.
    job().arcIgnoreErrors = false;
    host.answers = {Answer::Yes};

    run();

    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_TRUE(logged("Failed to extract \"m.txt\" from archive \"" + damaged + "\"."));
    EXPECT_EQ(engine.phase(), kPhaseFinished);
    EXPECT_TRUE(exists(damaged));
}

TEST_P(ExtractionErrors, IgnoredErrorsAreOnlyLogged)
{
    // arcIgnoreErrors stays as SetUp left it, so the failure is logged without a question.
    makeTrees();

    run();

    EXPECT_TRUE(host.questions.empty());
    EXPECT_TRUE(logged("Failed to extract \"m.txt\" from archive \"" + damaged + "\"."));
    EXPECT_EQ(engine.phase(), kPhaseFinished);
    EXPECT_TRUE(host.pairs.empty());
    EXPECT_TRUE(exists(damaged));
    // In SourceArchives mode the destination copy must survive, since its only match could not be
    // read.
    EXPECT_TRUE(exists(GetParam().mode == Mode::SourceArchives ? dst + "m.txt" : damaged));
}

INSTANTIATE_TEST_SUITE_P(Modes,
                         ExtractionErrors,
                         ::testing::Values(ErrorCase{"SourceArchives", Mode::SourceArchives},
                                           ErrorCase{"DestArchives", Mode::DestArchives},
                                           ErrorCase{"Members", Mode::Members},
                                           ErrorCase{"Whole", Mode::Whole}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ArchiveModesTest, ArchiveThatCannotBeOpenedIsReportedAndSkipped)
{
    // The file has a .zip name but no zip content.
    tree.file("src/broken.zip", "this is not a zip archive at all");
    tree.file("dst/x.txt", kAlpha);
    setMode(Mode::SourceArchives);

    run();

    EXPECT_TRUE(logged("Cannot open archive: " + src + "broken.zip"));
    // The unopenable archive adds no source file, and src holds nothing else.
    EXPECT_TRUE(logged("Found 0 source files."));
    EXPECT_EQ(engine.phase(), kPhaseFinished);
}

// ---- Bad archives ----

// Damaged, truncated, encrypted, malformed and path-traversal archives from the shared
// fixtures, two copies of each compared as whole archives (so every member that lists is
// extracted): the run finishes, reports what it cannot read, writes nothing outside the
// temporary folder and deletes nothing.
class BadArchives : public ArchiveModesTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(BadArchives, NeverCrashWriteOutsideOrDelete)
{
    // The fixture folder comes from the environment; without it the test is skipped rather than
    // failed.
    const char* fixtures = std::getenv("VESK_FIXTURES");
    if (!fixtures) {
        GTEST_SKIP() << "VESK_FIXTURES is not set";
    }
    const std::string name = GetParam();
    const std::string bytes = test::readFile(std::string(fixtures) + "/archives/" + name);
    ASSERT_FALSE(bytes.empty()) << name;
    // Both sides get the same bytes, so any member that reads would match its copy.
    tree.file("src/" + name, bytes).file("dst/" + name, bytes);
    for (Mode mode : {Mode::Whole, Mode::Members}) {
        SCOPED_TRACE(mode == Mode::Whole ? "whole archives" : "member by member");
        // The engine and host are reused for the second mode, so the lines of the first run are
        // cleared before it.
        host.lines.clear();
        setMode(mode);
        job().noDelete = false;

        run();

        EXPECT_EQ(engine.phase(), kPhaseFinished);
        EXPECT_TRUE(exists(src + name));
        EXPECT_TRUE(exists(dst + name));
        // No log line may start with "Deleted ".
        EXPECT_FALSE(std::any_of(host.lines.begin(), host.lines.end(), [](const std::string& l) {
            return l.rfind("Deleted ", 0) == 0;
        }));
        // No temporary entry of the program may remain after either run.
        EXPECT_EQ(tmp.programEntryCount(), 0u);
    }
    // Nothing appeared beside the two copies.
    size_t files = 0;
    // Counts regular files below the tree, where only the two copies may exist.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.root())) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 2u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures,
                         BadArchives,
                         ::testing::Values("zip-encrypted.zip",
                                           "7z-encrypted.7z",
                                           "rar4-encrypted.rar",
                                           "rar5-encrypted.rar",
                                           "rar4-encrypted-headers.rar",
                                           "zip-malformed.zip",
                                           "7z-malformed.7z",
                                           "zip-badcrc.zip",
                                           "rar4-corrupt.rar",
                                           "own-zip-truncated.zip",
                                           "own-cab-truncated.cab",
                                           "own-zip-slip.zip",
                                           "own-tar-slip.tar"),
                         [](const auto& i) {
                             // googletest names allow only letters, digits and underscores, so
                             // "zip-encrypted.zip" becomes "zip_encrypted_zip".
                             std::string n = i.param;
                             std::replace_if(
                                 n.begin(), n.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return n;
                         });

// ---- Temporary files ----

class TemporaryFiles : public ArchiveModesTest
{
protected:
    void SetUp() override
    {
        ArchiveModesTest::SetUp();
        // Nothing is kept in memory: every extracted member goes to a temporary file.
        backend = dynamic_cast<LibarchiveBackend*>(&archiveBackend());
        ASSERT_NE(backend, nullptr);
        // A budget of 0 sends every extracted member to a temporary file, which the tests below
        // then count.
        backend->setMemoryBudget(0);
    }
    void TearDown() override
    {
        // The budget lives on in the backend after the test, so it is set back to its default for
        // later tests.
        if (backend) {
            backend->setMemoryBudget(LibarchiveBackend::kDefaultMemoryBudget);
        }
    }
    LibarchiveBackend* backend = nullptr;
};

TEST_F(TemporaryFiles, NoneIsLeftAfterAFinishedRun)
{
    writeArchive(src + "a.tar.gz", "ustar", {{"a.txt", kAlpha}, {"b.txt", kBravo}}, "gzip");
    tree.file("dst/a.txt", kAlpha).file("dst/b.txt", kBravo);
    setMode(Mode::SourceArchives);
    size_t filesDuringRun = 0;
    // Runs during the scan and keeps the highest file count seen, which shows that temporary files
    // existed mid-run.
    host.onScanCount = [&](int32_t) { filesDuringRun = std::max(filesDuringRun, tmp.fileCount()); };

    run();

    EXPECT_EQ(host.pairs.size(), 2u);
    // At least one tar was unpacked, so the tar.gz path was taken.
    EXPECT_GT(backend->tarUnpackCount(), 0u);
    EXPECT_GT(filesDuringRun, 0u);
    EXPECT_EQ(tmp.programEntryCount(), 0u) << tmp.path();
    EXPECT_EQ(engine.phase(), kPhaseFinished);
}

TEST_F(TemporaryFiles, NoneIsLeftAfterAStoppedRun)
{
    writeArchive(src + "a.zip", "zip", {{"a.txt", kAlpha}, {"b.txt", kBravo}});
    tree.file("dst/a.txt", kAlpha).file("dst/b.txt", kBravo);
    setMode(Mode::SourceArchives);
    job().noDelete = false;
    job().confirmDelete = true;
    // The first question comes after the first member was extracted to a temporary file.
    host.answers = {Answer::Cancel};

    run();

    EXPECT_EQ(engine.phase(), kPhaseStopped);
    // Extraction happened before the stop, so a temporary file was made and then had to be
    // removed.
    EXPECT_GT(backend->extractionCount(), 0u);
    EXPECT_EQ(tmp.programEntryCount(), 0u);
}

TEST_F(TemporaryFiles, NoWorkFolderMeansNoScanAndNothingLeft)
{
    writeArchive(src + "a.zip", "zip", {{"a.txt", kAlpha}});
    tree.file("dst/a.txt", kAlpha);
    setMode(Mode::SourceArchives);
    // The per-user folder cannot be made: a file holds its name.
    std::ofstream(TempFolder::parentPath().substr(0, TempFolder::parentPath().size() - 1))
        << "in the way";

    run();

    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "Could not create the work folder.");
    // Only three lines are logged: the start, the finish, and one more that is left unchecked.
    ASSERT_EQ(host.lines.size(), 3u);
    EXPECT_EQ(host.lines[0].rfind("Started (", 0), 0u);
    EXPECT_EQ(host.lines[1].rfind("Finished (", 0), 0u);
    // The missing work folder is reported as an error, yet the run ends finished rather than
    // stopped.
    EXPECT_EQ(engine.phase(), kPhaseFinished);
    EXPECT_EQ(tmp.fileCount(), 1u); // the file put in the way, nothing else
}

TEST_F(ArchiveModesTest, PlainRunMakesNoWorkFolder)
{
    tree.file("src/a.txt", kAlpha).file("dst/a.txt", kAlpha);
    size_t entriesDuringRun = 0;
    // Records the highest count of program entries seen in the temporary folder during the scan.
    host.onScanCount = [&](int32_t) {
        entriesDuringRun = std::max(entriesDuringRun, tmp.programEntryCount());
    };

    run();

    EXPECT_EQ(host.pairs.size(), 1u);
    // A run without archives makes no temporary entry at any point, not only by its end.
    EXPECT_EQ(entriesDuringRun, 0u);
    EXPECT_EQ(tmp.programEntryCount(), 0u);
}

} // namespace
} // namespace vesk
