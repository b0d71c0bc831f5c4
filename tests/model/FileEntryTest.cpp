/*
 * Checks FileEntry's derived strings and kind tests, the MemberList that holds an archive's
 * members, and the known-equal list. fileName, folder and relativePath are cut from path at
 * dirLength and rootLength, with both lengths clamped into the path. MemberList keeps members
 * sorted by size then CRC and marks each inserted member pending. A caller may clear members while
 * walking the pending ones and later reset them all.
 */
#include "model/FileEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace vesk;

namespace {

// Sets only name, size and crc; the other fields keep their defaults until insert changes them.
ArchiveMember member(const std::string& name, uint64_t size, uint32_t crc)
{
    ArchiveMember m;
    m.name = name;
    m.size = size;
    m.crc = crc;
    return m;
}

std::vector<std::string> namesOf(const MemberList& list)
{
    std::vector<std::string> names;
    for (const ArchiveMember& m : list.members()) {
        names.push_back(m.name);
    }
    return names;
}

// Collects what the pending() range yields, that is the members not yet cleared, in member order.
std::vector<std::string> pendingNames(MemberList& list)
{
    std::vector<std::string> names;
    for (const ArchiveMember& m : list.pending()) {
        names.push_back(m.name);
    }
    return names;
}

} // namespace

TEST(FileEntryTest, DerivedStringsFollowTheBoundaryRules)
{
    struct Case
    {
        const char* path;
        int32_t dirLength;
        int32_t rootLength;
        const char* name;
        const char* folder;
        const char* relative;
    };
    // "/data/sub/a.txt" has 15 bytes. dirLength 10 ends the folder after "/data/sub/", and
    // rootLength 6 starts the relative path at "sub/". Negative lengths act as 0 and lengths past
    // the end as 15, so every cut stays inside the path, even for an empty one.
    const Case cases[] = {
        {"/data/sub/a.txt", 10, 6, "a.txt", "/data/sub/", "sub/a.txt"},
        {"/data/sub/a.txt", 0, 0, "/data/sub/a.txt", "", "/data/sub/a.txt"},
        {"/data/sub/a.txt", -4, -1, "/data/sub/a.txt", "", "/data/sub/a.txt"},
        {"/data/sub/a.txt", 15, 15, "", "/data/sub/a.txt", ""},
        {"/data/sub/a.txt", 40, 99, "", "/data/sub/a.txt", ""},
        {"/a", 1, 1, "a", "/", "a"},
        {"", 0, 0, "", "", ""},
        {"", 3, 3, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " dir " + std::to_string(c.dirLength) + " root "
                     + std::to_string(c.rootLength));
        FileEntry e;
        e.path = c.path;
        e.dirLength = c.dirLength;
        e.rootLength = c.rootLength;
        EXPECT_EQ(e.fileName(), c.name);
        EXPECT_EQ(e.folder(), c.folder);
        EXPECT_EQ(e.relativePath(), c.relative);
    }
}

TEST(FileEntryTest, KindIsToldFromArchiveKindMemberPathAndMembers)
{
    FileEntry plain;
    plain.path = "/x/a.zip";
    EXPECT_TRUE(plain.isPlainFile());
    EXPECT_FALSE(plain.isMember());
    EXPECT_FALSE(plain.isWholeArchive());

    FileEntry memberEntry;
    memberEntry.path = "/x/a.zip";
    memberEntry.archiveKind = kArchiveZip;
    memberEntry.setMemberPath("dir/m.txt");
    EXPECT_TRUE(memberEntry.isMember());
    EXPECT_FALSE(memberEntry.isWholeArchive());

    FileEntry whole;
    whole.path = "/x/a.zip";
    whole.archiveKind = kArchiveZip;
    // A whole archive needs both an archive kind and a member list. makeMembers creates the list,
    // and the entry counts as whole even while that list has no members.
    EXPECT_FALSE(whole.isWholeArchive()); // no member list yet
    whole.makeMembers();
    EXPECT_TRUE(whole.isWholeArchive());
    EXPECT_FALSE(whole.isPlainFile());
}

TEST(MemberListTest, InsertKeepsSizeThenCrcOrderWithEqualMembersInArrivalOrder)
{
    MemberList list;
    list.insert(member("a", 10, 7));
    list.insert(member("b", 10, 3));
    list.insert(member("c", 4, 9));
    list.insert(member("d", 10, 3));
    // b and d have equal size 10 and CRC 3, so d goes after b in arrival order. c with size 4
    // comes first, and a with CRC 7 comes last.
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"c", "b", "d", "a"}));
    EXPECT_EQ(list.pendingCount(), 4);
}

TEST(MemberListTest, InsertComparesSizeAndCrcUnsigned)
{
    MemberList list;
    list.insert(member("big", 1ULL << 63, 1));
    list.insert(member("high-crc", 5, 0xFFFFFFFFu));
    list.insert(member("small", 5, 1));
    list.insert(member("zero", 0, 0x80000000u));
    // Size 2^63 and CRC 0xFFFFFFFF would be negative as signed values. The order shows both
    // compare unsigned, size before CRC: "zero" has its top CRC bit set yet comes first.
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"zero", "small", "high-crc", "big"}));
}

TEST(MemberListTest, InsertOfManyShuffledMembersMatchesOneByOneSortedInsertion)
{
    // Reference: the member goes before the first member that is greater in (Size, Crc).
    std::vector<ArchiveMember> expected;
    MemberList list;
    uint32_t seed = 12345;
    for (int i = 0; i < 500; ++i) {
        // A 32-bit linear congruential step. Sizes 0 to 6 and CRCs 0 to 2 produce many equal
        // members, so arrival order among equals is exercised often.
        seed = seed * 1103515245u + 12345u;
        ArchiveMember m = member("m" + std::to_string(i), (seed >> 16) % 7, (seed >> 8) % 3);
        auto it = expected.begin();
        // Steps past every member smaller than or equal to the new one in (size, crc), so an equal
        // member lands after those already there.
        while (it != expected.end()
               && (it->size < m.size || (it->size == m.size && it->crc <= m.crc))) {
            ++it;
        }
        expected.insert(it, m);
        list.insert(m);
    }
    std::vector<std::string> expectedNames;
    for (const ArchiveMember& m : expected) {
        expectedNames.push_back(m.name);
    }
    EXPECT_EQ(namesOf(list), expectedNames);
}

TEST(MemberListTest, InsertSetsPendingAndClearsHeadCache)
{
    // The head cache points into a static block so the pointer outlives the test. insert must drop
    // the cache and set pending whatever the caller passed.
    static const uint8_t block[4] = {1, 2, 3, 4};
    ArchiveMember m = member("a", 1, 1);
    m.pending = false;
    m.headCache = block;
    MemberList list;
    list.insert(m);
    ASSERT_EQ(list.members().size(), 1u);
    EXPECT_TRUE(list.members()[0].pending);
    EXPECT_EQ(list.members()[0].headCache, nullptr);
}

TEST(MemberListTest, PendingWalkSkipsClearedMembersAndResetRestoresThem)
{
    MemberList list;
    for (const char* name : {"a", "b", "c", "d"}) {
        list.insert(member(name, 1, 0));
    }

    // Members cleared during a walk: the walk goes on past them.
    std::vector<std::string> walked;
    for (ArchiveMember& m : list.pending()) {
        walked.push_back(m.name);
        if (m.name == "a" || m.name == "c") {
            // Clearing the member the walk stands on must not end or skip the walk, and the count
            // drops only once per member.
            list.clearPending(m);
            list.clearPending(m); // a second clear of the same member changes nothing
        }
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(list.pendingCount(), 2);
    EXPECT_EQ(pendingNames(list), (std::vector<std::string>{"b", "d"}));

    list.resetPending();
    EXPECT_EQ(list.pendingCount(), 4);
    EXPECT_EQ(pendingNames(list), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A reset when nothing is cleared leaves the count at the member count.
    list.resetPending();
    EXPECT_EQ(list.pendingCount(), 4);
}

TEST(MemberListTest, EmptyOrFullyPairedListHasNoPendingMember)
{
    MemberList list;
    EXPECT_TRUE(list.pending().begin() == list.pending().end());
    EXPECT_EQ(list.pendingCount(), 0);

    list.insert(member("a", 1, 0));
    ASSERT_FALSE(list.pending().begin() == list.pending().end());
    // Clearing the only member empties the pending range, just as an empty list has none.
    list.clearPending(*list.pending().begin());
    EXPECT_TRUE(list.pending().begin() == list.pending().end());
    EXPECT_EQ(list.pendingCount(), 0);
}

TEST(KnownEqualTest, ContainsByIdentityForShortAndLongLists)
{
    // 40 entries cross the size from which the list keeps a hash set.
    std::vector<FileEntry> entries(41);
    // knownEqualTo is false before any append. The checks after each append cover list sizes both
    // below and above the switch to the hash set.
    FileEntry owner;
    EXPECT_FALSE(owner.knownEqualTo(&entries[0]));
    for (size_t i = 0; i < 40; ++i) {
        owner.appendKnownEqual(&entries[i]);
        EXPECT_TRUE(owner.knownEqualTo(&entries[i])) << i;
        EXPECT_FALSE(owner.knownEqualTo(&entries[40])) << i;
    }
    ASSERT_TRUE(owner.knownEqual());
    EXPECT_EQ(owner.knownEqual()->count(), 40u);
    // Entries stay in append order whichever form the lookup takes.
    EXPECT_EQ(owner.knownEqual()->entries().front(), &entries[0]);
    EXPECT_EQ(owner.knownEqual()->entries().back(), &entries[39]);
    for (size_t i = 0; i < 40; ++i) {
        EXPECT_TRUE(owner.knownEqual()->contains(&entries[i])) << i;
    }

    // Identity, not equal contents.
    FileEntry twin;
    twin.path = entries[0].path;
    EXPECT_FALSE(owner.knownEqualTo(&twin));
}
