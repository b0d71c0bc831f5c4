// Archives in the scan: members (or whole archives) take the place of archive files, with the
// CRCs the archive records, the member masks, self-extracting candidates, archives that cannot
// be opened, and the record that decides whether an archive may ever be deleted as a whole.

#include "base/Crc32.h"
#include "files/FileWorker.h"
#include "tests/engine/ArchiveWriter.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TempTree.h"
#include "text/Messages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace vesk {
namespace {

using test::FakeHost;
using test::TempTree;
using test::writeArchive;

const std::string kAlpha = "alpha alpha alpha alpha\n";
const std::string kBravo = "bravo bravo\n";

// Every entry as "member path:size key" (whole archives: "*Path:key"), in list order.
std::vector<std::string> entriesOf(FileList& list)
{
    std::vector<std::string> out;
    for (const SizeGroup& group : list.groupsBySize()) {
        for (const FileEntry& e : group.activeEntries()) {
            out.push_back((e.memberPath().empty() ? "*" + e.path : e.memberPath()) + ":"
                          + std::to_string(group.size));
        }
    }
    return out;
}

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

class ArchiveScanTest : public ::testing::Test
{
protected:
    ArchiveScanTest()
    {
        setCurrentLanguage(Language::English);
        worker.setHost(&host);
        settings.sizeMin = 0;
    }

    void enable(std::initializer_list<int> kinds)
    {
        settings.archiveTypes = {};
        for (int kind : kinds) {
            settings.archiveTypes[static_cast<size_t>(kind)] = true;
        }
    }

    std::vector<std::string> scan()
    {
        worker.setScanSettings(settings);
        worker.scanFolders({tree.dir("src")}, list);
        return entriesOf(list);
    }

    TempTree tree;
    FakeHost host;
    FileWorker worker;
    ScanSettings settings; // given to the worker by scan()
    FileList list;
};

TEST_F(ArchiveScanTest, MembersOfEnabledKindsReplaceTheFiles)
{
    const std::string archive = tree.dir("src") + "a.zip";
    writeArchive(archive, "zip", {{"d", "", 'd'}, {"d/a.txt", kAlpha}, {"b.txt", kBravo}});
    writeArchive(tree.path("src/c.tar"), "ustar", {{"c.txt", kAlpha}});
    tree.file("src/plain.txt", kAlpha).setMtime("src/a.zip", 1700000000);
    enable({kArchiveZip});

    EXPECT_EQ(sorted(scan()), (std::vector<std::string>{"b.txt:12", "d/a.txt:24"}));

    for (FileEntry& entry : list.activeEntries()) {
        const FileEntry* e = &entry;
        EXPECT_EQ(e->path, archive);
        EXPECT_EQ(e->archiveKind, kArchiveZip);
        EXPECT_EQ(e->dirLength, static_cast<int32_t>(tree.dir("src").size()));
        EXPECT_TRUE(e->crcFromArchive);
        EXPECT_TRUE(e->fullCrcValid);
        EXPECT_EQ(e->fullCrc,
                  crc32(e->memberPath() == "b.txt" ? kBravo.data() : kAlpha.data(),
                        e->memberPath() == "b.txt" ? kBravo.size() : kAlpha.size()));
        EXPECT_FALSE(e->headCrcValid);
    }
    struct stat st;
    ASSERT_EQ(::stat(archive.c_str(), &st), 0);
    EXPECT_EQ(list.activeEntries().begin()->inode, static_cast<uint64_t>(st.st_ino));
    EXPECT_TRUE(worker.record().archiveWhollyListed(archive));
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(ArchiveScanTest, TarMembersCarryNoCrc)
{
    writeArchive(tree.dir("src") + "a.tgz", "ustar", {{"a.txt", kAlpha}}, "gzip");
    enable({kArchiveTar});

    EXPECT_EQ(scan(), std::vector<std::string>{"a.txt:24"});
    const FileEntry* e = &*list.activeEntries().begin();
    EXPECT_FALSE(e->crcFromArchive);
    EXPECT_FALSE(e->fullCrcValid);
}

TEST_F(ArchiveScanTest, MemberMasksSelectByNameAndKeepTheArchiveFromDeletion)
{
    const std::string archive = tree.dir("src") + "a.zip";
    writeArchive(
        archive, "zip", {{"x/keep.txt", kAlpha}, {"x/drop.txt", kAlpha}, {"p.jpg", kBravo}});
    enable({kArchiveZip});
    settings.arcIncludeMask = "*.TXT;";
    settings.arcExcludeMask = "DROP.*;";

    EXPECT_EQ(scan(), std::vector<std::string>{"x/keep.txt:24"});
    EXPECT_TRUE(worker.record().archiveListingComplete(archive));
    EXPECT_FALSE(worker.record().archiveWhollyListed(archive));
}

TEST_F(ArchiveScanTest, WholeArchivesAreOneEntryKeyedByTheirMembersSizes)
{
    const std::string a = tree.dir("src") + "a.zip";
    const std::string empty = tree.dir("src") + "none.zip";
    writeArchive(a, "zip", {{"a.txt", kAlpha}, {"b.txt", kBravo}, {"c.jpg", kBravo}});
    writeArchive(empty, "zip", {{"only.jpg", kBravo}});
    enable({kArchiveZip});
    worker.setWholeArchives(true);
    settings.arcIncludeMask = "*.TXT;";

    EXPECT_EQ(scan(), (std::vector<std::string>{"*" + empty + ":0", "*" + a + ":36"}));
    EXPECT_EQ(list.total(), 2); // the members taken: two of a.zip, none of none.zip
    FileEntry* whole = &*++list.activeEntries().begin();
    ASSERT_TRUE(whole->isWholeArchive());
    const std::vector<ArchiveMember>& members = whole->members()->members();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].name, "b.txt"); // sorted by size
    EXPECT_EQ(members[1].name, "a.txt");
    EXPECT_TRUE(members[1].crcValid);
    EXPECT_EQ(members[1].crc, crc32(kAlpha.data(), kAlpha.size()));
}

TEST_F(ArchiveScanTest, SelfExtractingCandidatesAreTriedOnlyWhenAsked)
{
    writeArchive(tree.dir("src") + "setup.exe", "zip", {{"a.txt", kAlpha}});
    tree.file("src/program.exe", "MZ not an archive at all");
    enable({kArchiveLzh, kArchiveZip});

    EXPECT_TRUE(scan().empty());
    worker.setIncludeSfx(true);
    list.clear();
    EXPECT_EQ(scan(), std::vector<std::string>{"a.txt:24"});
    EXPECT_EQ(list.activeEntries().begin()->archiveKind, kArchiveZip);
    EXPECT_TRUE(host.lines.empty()); // a candidate no kind accepts is skipped silently
}

TEST_F(ArchiveScanTest, ArchiveThatCannotBeOpenedIsLogged)
{
    tree.file("src/bad.7z", "not a 7z archive");
    enable({kArchive7z});

    EXPECT_TRUE(scan().empty());
    EXPECT_EQ(host.lines,
              std::vector<std::string>{"Cannot open archive: " + tree.path("src/bad.7z")});
}

TEST_F(ArchiveScanTest, LzhMembersNeverTrustTheirCrc)
{
    const char* fixtures = std::getenv("VESK_FIXTURES");
    if (!fixtures) {
        GTEST_SKIP() << "VESK_FIXTURES is not set";
    }
    const std::string source = std::string(fixtures) + "/archives/own-set.lzh";
    struct stat st;
    if (::stat(source.c_str(), &st) != 0) {
        GTEST_SKIP() << "no " << source;
    }
    tree.file("src/own-set.lzh", test::readFile(source));
    enable({kArchiveLzh});

    EXPECT_FALSE(scan().empty());
    for (const FileEntry& e : list.activeEntries()) {
        EXPECT_FALSE(e.crcFromArchive) << e.memberPath();
        EXPECT_FALSE(e.fullCrcValid) << e.memberPath();
    }
}

// ---- Deleting a whole archive ----

TEST_F(ArchiveScanTest, ArchiveIsDeletedOnlyWhileItIsTheFileListed)
{
    const std::string archive = tree.dir("src") + "a.zip";
    writeArchive(archive, "zip", {{"a.txt", kAlpha}});
    tree.setMtime("src/a.zip", 1700000000);
    enable({kArchiveZip});
    scan();

    tree.setMtime("src/a.zip", 1700000001);
    EXPECT_EQ(worker.deleter().deleteArchiveIfUnchanged(archive), SafeDelete::VictimChanged);
    EXPECT_TRUE(::access(archive.c_str(), F_OK) == 0);

    // Its old time put back does not hide the change: the status-change time moved on.
    tree.setMtime("src/a.zip", 1700000000);
    EXPECT_EQ(worker.deleter().deleteArchiveIfUnchanged(archive), SafeDelete::VictimChanged);
    EXPECT_TRUE(::access(archive.c_str(), F_OK) == 0);

    // Listed again as it is now, it goes.
    worker.record().forgetArchiveListings();
    list.clear();
    scan();
    EXPECT_EQ(worker.deleter().deleteArchiveIfUnchanged(archive), SafeDelete::Deleted);
    EXPECT_FALSE(::access(archive.c_str(), F_OK) == 0);
    // Never listed: never deleted.
    tree.file("src/other.zip", "x");
    EXPECT_EQ(worker.deleter().deleteArchiveIfUnchanged(tree.path("src/other.zip")),
              SafeDelete::VictimChanged);
}

TEST_F(ArchiveScanTest, ArchiveChangedWhileListedIsNeverDeleted)
{
    const std::string archive = tree.dir("src") + "a.zip";
    writeArchive(archive, "zip", {{"a.txt", kAlpha}, {"b.txt", kBravo}});
    enable({kArchiveZip});
    // Touched while its listing goes on (after its first member was added).
    host.onScanCount = [&](int32_t) { tree.setMtime("src/a.zip", 1600000000); };

    EXPECT_EQ(scan().size(), 2u);
    EXPECT_FALSE(worker.record().archiveWhollyListed(archive));
    EXPECT_EQ(worker.deleter().deleteArchiveIfUnchanged(archive), SafeDelete::VictimChanged);
}

struct DamageCase
{
    const char* name;
    std::vector<test::Member> members;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedListing : public ArchiveScanTest, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(DamagedListing, KeepsTheArchiveFromDeletion)
{
    const std::string archive = tree.dir("src") + "a.tar";
    writeArchive(archive, "ustar", GetParam().members);
    enable({kArchiveTar});

    scan();
    EXPECT_FALSE(worker.record().archiveListingComplete(archive));
    EXPECT_FALSE(worker.record().archiveWhollyListed(archive));
    EXPECT_EQ(worker.deleter().deleteArchiveIfUnchanged(archive), SafeDelete::VictimChanged);
    EXPECT_EQ(::access(archive.c_str(), F_OK), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    DamagedListing,
    ::testing::Values(DamageCase{"ParentPath", {{"a.txt", kAlpha}, {"../evil.txt", kAlpha}}},
                      DamageCase{"AbsolutePath", {{"/abs.txt", kAlpha}, {"a.txt", kAlpha}}},
                      DamageCase{"SymbolicLink", {{"a.txt", kAlpha}, {"l", "a.txt", 'l'}}},
                      DamageCase{"PathTwice", {{"a.txt", kAlpha}, {"a.txt", kBravo}}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ArchiveScanTest, FoldersInsideDoNotKeepAnArchiveFromDeletion)
{
    const std::string archive = tree.dir("src") + "a.tar";
    writeArchive(archive, "ustar", {{"d", "", 'd'}, {"d/a.txt", kAlpha}, {"e", "", 'd'}});
    enable({kArchiveTar});

    scan();
    EXPECT_TRUE(worker.record().archiveWhollyListed(archive));
}

} // namespace
} // namespace vesk
