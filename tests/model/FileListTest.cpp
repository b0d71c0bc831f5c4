/*
 * Checks FileList, which keeps entries in groups keyed by a 64-bit size and hands out walks over
 * them. add puts an entry at the front of its key's group and resets its pairing state, and
 * entries keep their address while the list grows. Groups created out of key order are put in
 * order by a later walk. Walks already in progress keep their group and see groups added beyond
 * it. The tests also cover active-only walks, case-folding lookup within a group, appendCopy, the
 * search for archives whose active members all matched, and clear.
 */
#include "model/FileList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace vesk;

namespace {

FileEntry plainEntry(const std::string& path)
{
    FileEntry e;
    e.path = path;
    return e;
}

// Builds an entry for member `member` of the archive at `archive`, of zip kind.
FileEntry memberEntry(const std::string& archive, const std::string& member)
{
    FileEntry e;
    e.path = archive;
    e.setMemberPath(member);
    e.archiveKind = kArchiveZip;
    return e;
}

// Builds a whole-archive entry whose members m0, m1, ... get the given sizes, inserted into a
// fresh member list.
FileEntry wholeArchive(const std::string& path, const std::vector<uint64_t>& memberSizes)
{
    FileEntry e;
    e.path = path;
    e.archiveKind = kArchiveZip;
    e.makeMembers();
    for (size_t i = 0; i < memberSizes.size(); ++i) {
        ArchiveMember m;
        m.name = "m" + std::to_string(i);
        m.size = memberSizes[i];
        e.members()->insert(m);
    }
    return e;
}

using Groups = std::vector<std::pair<uint64_t, std::vector<std::string>>>;

// Every group in walk order with the paths of all its entries (active or not).
Groups groupsOf(FileList& list)
{
    Groups groups;
    // Walks groups in key order; as the tests below show, such a walk also sorts in any groups
    // added out of order.
    for (const SizeGroup& group : list.groupsBySize()) {
        std::vector<std::string> paths;
        for (const FileEntry& e : group.entries()) {
            paths.push_back(e.path.str());
        }
        groups.emplace_back(group.size, paths);
    }
    return groups;
}

std::vector<std::string> activeOfGroup(FileList& list, uint64_t key)
{
    std::vector<std::string> paths;
    const SizeGroup* group = list.findGroup(key);
    EXPECT_NE(group, nullptr);
    // When the group is missing, the failed EXPECT above records it. A chain built from nullptr
    // then gives an empty range, so the loop never reads a null group.
    for (const FileEntry& e : group ? group->activeEntries() : EntryChain<true>(nullptr)) {
        paths.push_back(e.path.str());
    }
    return paths;
}

// Every active entry with its key, group by group; the walk over the whole list must give the
// same entries in the same order.
std::vector<std::pair<uint64_t, std::string>> activeOverall(FileList& list)
{
    std::vector<std::pair<uint64_t, std::string>> items;
    for (const SizeGroup& group : list.groupsBySize()) {
        for (const FileEntry& e : group.activeEntries()) {
            // Keys are recorded too, so a caller can check which group each active entry came
            // from.
            items.emplace_back(group.size, e.path);
        }
    }
    std::vector<std::string> overall;
    for (const FileEntry& e : list.activeEntries()) {
        overall.push_back(e.path.str());
    }
    EXPECT_EQ(overall.size(), items.size());
    for (size_t i = 0; i < std::min(overall.size(), items.size()); ++i) {
        EXPECT_EQ(overall[i], items[i].second);
    }
    return items;
}

bool ended(const FileList::GroupIterator& walk)
{
    // Walks end by comparing equal to std::default_sentinel rather than to an end iterator.
    return walk == std::default_sentinel;
}

} // namespace

TEST(FileListTest, GroupsComeInUnsignedKeyOrderNewestEntryFirst)
{
    constexpr uint64_t kHigh = 1ULL << 63;
    constexpr uint64_t kMax = UINT64_MAX;
    struct Case
    {
        const char* name;
        std::vector<uint64_t> keys; // entry i gets path "f<i>"
        Groups expected;
    };
    const Case cases[] = {
        {"sizes 5 3 5 0", {5, 3, 5, 0}, {{0, {"f3"}}, {3, {"f1"}}, {5, {"f2", "f0"}}}},
        {"high keys after small ones",
         {kMax, kHigh, 1, kHigh - 1, 0},
         {{0, {"f4"}}, {1, {"f2"}}, {kHigh - 1, {"f3"}}, {kHigh, {"f1"}}, {kMax, {"f0"}}}},
        {"ascending", {1, 2, 2, 3}, {{1, {"f0"}}, {2, {"f2", "f1"}}, {3, {"f3"}}}},
        {"one group", {7, 7, 7}, {{7, {"f2", "f1", "f0"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileList list;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            list.add(c.keys[i], plainEntry("f" + std::to_string(i)));
        }
        EXPECT_EQ(groupsOf(list), c.expected);
        // total counts entries; groupCount counts distinct keys.
        EXPECT_EQ(list.total(), static_cast<int32_t>(c.keys.size()));
        EXPECT_EQ(list.groupCount(), c.expected.size());
    }
}

TEST(FileListTest, ManyKeysInMixedOrderMatchASortedModel)
{
    // Additions interleaved with walks, so groups are merged into the key order several times.
    FileList list;
    std::map<uint64_t, std::vector<std::string>> model;
    uint64_t seed = 7;
    for (int i = 0; i < 20000; ++i) {
        // A 64-bit linear congruential step. Every third key is below 5000, so keys repeat and
        // groups grow. The others use all 64 bits and almost always open new groups.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const uint64_t key = (i % 3 == 0) ? (seed >> 1) % 5000 : seed; // repeats and huge keys
        const std::string path = "p" + std::to_string(i);
        list.add(key, plainEntry(path));
        // Inserting at the front models add's newest-first order within a group, and std::map
        // models the unsigned key order.
        model[key].insert(model[key].begin(), path);
        // Walks at i = 0, 4999, 9998, 14997 and 19996 sort the groups added so far. Each later
        // batch must then be merged with groups already in order.
        if (i % 4999 == 0) {
            ASSERT_EQ(groupsOf(list).size(), model.size());
        }
    }
    const Groups expected(model.begin(), model.end());
    EXPECT_EQ(groupsOf(list), expected);
    EXPECT_EQ(list.total(), 20000);
}

TEST(FileListTest, AddResetsPairingStateAndKeepsTheRest)
{
    static const uint8_t block[1] = {0};
    FileEntry e = memberEntry("/a/x.zip", "d/m.txt");
    e.modified = 42;
    e.dirLength = 3;
    e.rootLength = 1;
    e.matched = true;
    e.active = false;
    e.headCache = block;
    e.headCrc = 1;
    e.fullCrc = 2;
    e.headCrcValid = true;
    e.fullCrcValid = true;
    e.crcFromArchive = true;

    FileList list;
    // Only pairing state is reset: matched, active, head cache and the CRC fields. What describes
    // the file, such as path, member path, kind, date and lengths, is kept.
    FileEntry& stored = list.add(9, std::move(e));
    EXPECT_FALSE(stored.matched);
    EXPECT_TRUE(stored.active);
    EXPECT_EQ(stored.headCache, nullptr);
    EXPECT_EQ(stored.headCrc, 0u);
    EXPECT_EQ(stored.fullCrc, 0u);
    EXPECT_FALSE(stored.headCrcValid);
    EXPECT_FALSE(stored.fullCrcValid);
    EXPECT_FALSE(stored.crcFromArchive);
    EXPECT_EQ(stored.path, "/a/x.zip");
    EXPECT_EQ(stored.memberPath(), "d/m.txt");
    EXPECT_EQ(stored.archiveKind, kArchiveZip);
    EXPECT_EQ(stored.modified, 42u);
    EXPECT_EQ(stored.dirLength, 3);
    EXPECT_EQ(stored.rootLength, 1);
}

TEST(FileListTest, StoredEntriesKeepTheirAddressWhileTheListGrows)
{
    FileList list;
    FileEntry* first = &list.add(3, plainEntry("first"));
    FileEntry* second = &list.add(1ULL << 40, plainEntry("second"));
    for (int i = 0; i < 50000; ++i) {
        // 50000 additions over 997 small keys make the storage grow many times. The two early
        // entries must still be reachable through the pointers taken at add.
        list.add(static_cast<uint64_t>(i % 997), plainEntry("n" + std::to_string(i)));
    }
    EXPECT_EQ(first->path, "first");
    EXPECT_EQ(second->path, "second");

    const SizeGroup* three = list.findGroup(3);
    ASSERT_NE(three, nullptr);
    bool seen = false;
    for (FileEntry& e : three->entries()) {
        seen = seen || &e == first;
    }
    EXPECT_TRUE(seen);
    const SizeGroup* big = list.findGroup(1ULL << 40);
    ASSERT_NE(big, nullptr);
    // The 2^40 group holds only "second", so that entry is its first.
    EXPECT_EQ(big->first, second);
}

TEST(FileListTest, WalksGoOnAfterAdditionsWithTheGroupsBeyondTheirPlace)
{
    FileList list;
    list.add(10, plainEntry("a"));
    list.add(30, plainEntry("b"));

    // A walk over groupsBySize starts at the smallest key, 10.
    FileList::GroupIterator walk = list.groupsBySize().begin();
    ASSERT_FALSE(ended(walk));
    EXPECT_EQ(walk->size, 10u);

    // Group 20 is created while the walk stands on 10 and is found at once. find matches the probe
    // "C" to "c" by folding case.
    FileEntry& added = list.add(20, plainEntry("c"));
    const SizeGroup* twenty = list.findGroup(20);
    ASSERT_NE(twenty, nullptr);
    EXPECT_EQ(twenty->size, 20u);
    EXPECT_EQ(twenty->count, 1);
    EXPECT_EQ(twenty->first, &added);
    EXPECT_EQ(twenty->find(plainEntry("C")), &added);

    // The walk goes on after its group; groups added beyond it are visited in key order.
    list.add(25, plainEntry("d"));
    ++walk;
    ASSERT_FALSE(ended(walk));
    EXPECT_EQ(walk->size, 20u);
    ++walk;
    ASSERT_FALSE(ended(walk));
    EXPECT_EQ(walk->size, 25u);
    ++walk;
    ASSERT_FALSE(ended(walk));
    EXPECT_EQ(walk->size, 30u);
    ++walk;
    EXPECT_TRUE(ended(walk));

    // A group added behind the walk is not visited by it, and the walk stays on its group.
    walk = list.groupsBySize().begin();
    while (!ended(walk) && walk->size != 20) {
        ++walk;
    }
    ASSERT_FALSE(ended(walk));
    list.add(5, plainEntry("e"));
    // Adding to the existing group 20 puts "f" at its front, so the group the walk stands on shows
    // the new first entry at once.
    list.add(20, plainEntry("f"));
    EXPECT_EQ(walk->size, 20u);
    EXPECT_EQ(walk->first->path, "f");
    ++walk;
    ASSERT_FALSE(ended(walk));
    EXPECT_EQ(walk->size, 25u);

    EXPECT_EQ(groupsOf(list),
              (Groups{{5, {"e"}}, {10, {"a"}}, {20, {"f", "c"}}, {25, {"d"}}, {30, {"b"}}}));
}

TEST(FileListTest, AWalkKeepsItsGroupWhenAnotherWalkPutsNewGroupsInOrder)
{
    FileList list;
    for (uint64_t key : {40, 10, 30}) {
        list.add(key, plainEntry("k" + std::to_string(key)));
    }
    FileList::GroupIterator walk = list.groupsBySize().begin();
    ++walk;
    ASSERT_EQ(walk->size, 30u);
    // Groups created out of order, then put in order by a second walk, move in memory: the
    // first walk must still stand on its group and go on with the keys beyond it.
    list.add(35, plainEntry("k35"));
    list.add(20, plainEntry("k20"));
    EXPECT_EQ(groupsOf(list).size(), 5u);
    EXPECT_EQ(walk->size, 30u);
    EXPECT_EQ(walk->first->path, "k30");
    ++walk;
    ASSERT_FALSE(ended(walk));
    EXPECT_EQ(walk->size, 35u);
    ++walk;
    ASSERT_FALSE(ended(walk));
    EXPECT_EQ(walk->size, 40u);
    ++walk;
    EXPECT_TRUE(ended(walk));
    // A walk that has ended stays ended.
    list.add(50, plainEntry("k50"));
    EXPECT_TRUE(ended(walk));
}

TEST(FileListTest, FindGroupAnswersBeforeAndAfterAWalkSortsTheGroups)
{
    FileList list;
    std::vector<uint64_t> keys;
    uint64_t seed = 3;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keys of up to 44 bits. The test relies on them being distinct, since groupCount must
        // equal keys.size() after the walk.
        keys.push_back(seed >> 20);
        list.add(keys.back(), plainEntry("p" + std::to_string(i)));
    }
    const auto expectFound = [&](const char* when) {
        SCOPED_TRACE(when);
        for (uint64_t key : keys) {
            const SizeGroup* group = list.findGroup(key);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->size, key);
        }
        // keys.front() + 1 and 0 are not among this sequence's keys, so a lookup for them must
        // return nullptr.
        EXPECT_EQ(list.findGroup(keys.front() + 1), nullptr);
        EXPECT_EQ(list.findGroup(0), nullptr);
    };
    expectFound("before any walk");
    EXPECT_EQ(groupsOf(list).size(), keys.size());
    expectFound("after a walk put the groups in order");
    // An addition to an existing group after the sort finds that group, not a new one.
    list.add(keys[1234], plainEntry("again"));
    EXPECT_EQ(list.groupCount(), keys.size());
    EXPECT_EQ(list.findGroup(keys[1234])->first->path, "again");
    expectFound("after an addition");
}

TEST(FileListTest, ActiveWalksSkipInactiveEntriesAndGroups)
{
    FileList list;
    FileEntry& a = list.add(1, plainEntry("a"));
    FileEntry& b = list.add(1, plainEntry("b"));
    FileEntry& c = list.add(2, plainEntry("c"));
    FileEntry& d = list.add(2, plainEntry("d"));
    FileEntry& e = list.add(3, plainEntry("e"));
    FileEntry& f = list.add(3, plainEntry("f"));
    list.add(4, plainEntry("g"));
    e.active = false;
    f.active = false;
    d.active = false;
    a.active = false;

    const SizeGroup* three = list.findGroup(3);
    ASSERT_NE(three, nullptr);
    EXPECT_TRUE(three->activeEntries().empty());
    // A group with only inactive entries yields nothing to active walks but still holds its
    // entries: first is f, the newest, and count is 2.
    EXPECT_EQ(three->first, &f);
    EXPECT_EQ(three->count, 2);

    EXPECT_EQ(activeOfGroup(list, 2), std::vector<std::string>{"c"});
    EXPECT_EQ(activeOfGroup(list, 1), std::vector<std::string>{"b"});
    EXPECT_EQ(list.findGroup(1)->first, &b);

    EXPECT_EQ(activeOverall(list),
              (std::vector<std::pair<uint64_t, std::string>>{{1, "b"}, {2, "c"}, {4, "g"}}));

    b.active = false;
    c.active = false;
    // h is added after g, so g is h's next. With every entry inactive, the overall active walk
    // ends at once.
    list.add(4, plainEntry("h")).active = false;
    FileEntry* g = list.findGroup(4)->first->next;
    ASSERT_EQ(g->path, "g");
    g->active = false;
    EXPECT_TRUE(list.activeEntries().begin() == std::default_sentinel);
}

TEST(FileListTest, WalksOnAnEmptyListFindNothing)
{
    FileList list;
    EXPECT_TRUE(ended(list.groupsBySize().begin()));
    EXPECT_TRUE(list.activeEntries().begin() == std::default_sentinel);
    EXPECT_EQ(list.findGroup(99), nullptr);
    EXPECT_EQ(list.findGroup(0), nullptr);
    // A default SizeGroup has no entries, and find on it returns nullptr.
    EXPECT_TRUE(SizeGroup{}.entries().empty());
    EXPECT_EQ(SizeGroup{}.find(plainEntry("x")), nullptr);
    std::string path;
    EXPECT_FALSE(list.nextFullyMatchedArchive(path));
    EXPECT_EQ(list.total(), 0);
    EXPECT_EQ(list.groupCount(), 0u);
}

TEST(FileListTest, WholeArchiveCountsItsPendingMembers)
{
    FileList list;
    list.add(60, wholeArchive("/s/a.zip", {10, 20, 30}));
    list.add(60, plainEntry("/s/b"));
    // A whole archive counts as its pending members: three here, plus the plain entry, give 4 in
    // group 60. total adds the same numbers.
    EXPECT_EQ(list.findGroup(60)->count, 4);
    EXPECT_EQ(list.total(), 4);

    // A member list with one member already paired counts what is still pending.
    FileEntry partly = wholeArchive("/s/c.zip", {5, 5});
    partly.members()->clearPending(*partly.members()->pending().begin());
    list.add(10, std::move(partly));
    // Only pending members count. Of c.zip's two members one is cleared, so group 10 counts 1 and
    // the total reaches 5.
    EXPECT_EQ(list.findGroup(10)->count, 1);
    EXPECT_EQ(list.total(), 5);
}

TEST(FileListTest, AppendCopyRebuildsTheListFromAnOverallWalk)
{
    static const uint8_t block[1] = {0};
    FileList source;
    source.add(5, plainEntry("a"));
    source.add(5, plainEntry("b"));
    source.add(5, plainEntry("c")); // source group 5: c b a
    source.add(2, plainEntry("gone")).active = false;
    source.add(1ULL << 63, plainEntry("big"));
    // Members with sizes 30, 10 and 20 are held in size order, so the archive's first pending
    // member is the one of size 10.
    FileEntry& archive = source.add(60, wholeArchive("/s/x.zip", {30, 10, 20}));
    FileEntry& member = source.add(5, memberEntry("/s/y.zip", "m"));
    member.modified = 77;
    member.device = 3;
    member.inode = 4;
    member.dirLength = 3;
    member.rootLength = 2;
    member.headCrc = 11;
    member.fullCrc = 12;
    member.headCrcValid = true;
    member.fullCrcValid = true;
    member.crcFromArchive = true;
    member.matched = true;
    member.headCache = block;
    // These fields mark the member entry as paired. The copy must keep its file data and CRCs but
    // not its pairing state.
    member.appendKnownEqual(&archive);

    // One member of the archive was paired; its pending members carry a head cache.
    MemberList::PendingRange pending = archive.members()->pending();
    auto it = pending.begin();
    ASSERT_TRUE(it != pending.end()); // size 10
    // Clears the size-10 member and steps to the size-20 one, whose head cache is then set; the
    // copy must drop that cache.
    archive.members()->clearPending(*it++);
    ASSERT_TRUE(it != pending.end());
    it->headCache = block;

    FileList copy;
    for (const SizeGroup& group : source.groupsBySize()) {
        for (const FileEntry& e : group.activeEntries()) {
            // Each copy goes to the front of its group, as with add. Group 5, walked as /s/y.zip,
            // c, b, a in the source, therefore comes out as a, b, c, /s/y.zip. "gone" is inactive
            // and is never copied.
            copy.appendCopy(group.size, e);
        }
    }

    EXPECT_EQ(
        groupsOf(copy),
        (Groups{{5, {"a", "b", "c", "/s/y.zip"}}, {60, {"/s/x.zip"}}, {1ULL << 63, {"big"}}}));
    // Group 5 has four entries, the archive counts its two pending members, and "big" counts one.
    EXPECT_EQ(copy.total(), 4 + 2 + 1);

    ASSERT_NE(copy.findGroup(5), nullptr);
    FileEntry* m = copy.findGroup(5)->find(memberEntry("/s/y.zip", "m"));
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m, &member);
    EXPECT_EQ(m->memberPath(), "m");
    EXPECT_EQ(m->archiveKind, kArchiveZip);
    EXPECT_EQ(m->modified, 77u);
    EXPECT_EQ(m->device, 3u);
    EXPECT_EQ(m->inode, 4u);
    EXPECT_EQ(m->dirLength, 3);
    EXPECT_EQ(m->rootLength, 2);
    EXPECT_EQ(m->headCrc, 11u);
    EXPECT_EQ(m->fullCrc, 12u);
    EXPECT_TRUE(m->headCrcValid);
    EXPECT_TRUE(m->fullCrcValid);
    EXPECT_TRUE(m->crcFromArchive);
    EXPECT_FALSE(m->matched);
    EXPECT_TRUE(m->active);
    EXPECT_EQ(m->headCache, nullptr);
    // The known-equal link to the archive is not carried over: the copy has either no list or an
    // empty one.
    EXPECT_FALSE(m->knownEqual() && m->knownEqual()->count() != 0);

    const SizeGroup* sixty = copy.findGroup(60);
    ASSERT_NE(sixty, nullptr);
    EXPECT_EQ(sixty->count, 2);
    FileEntry* x = sixty->first;
    ASSERT_TRUE(x->isWholeArchive());
    // The copy gets its own member list holding only the still-pending members, sizes 20 and 30.
    // Each is pending again and has no head cache.
    EXPECT_NE(x->members(), archive.members());
    EXPECT_EQ(x->members()->pendingCount(), 2);
    ASSERT_EQ(x->members()->members().size(), 2u);
    EXPECT_EQ(x->members()->members()[0].size, 20u);
    EXPECT_EQ(x->members()->members()[1].size, 30u);
    for (const ArchiveMember& copied : x->members()->members()) {
        EXPECT_TRUE(copied.pending);
        EXPECT_EQ(copied.headCache, nullptr);
    }
    // The source is untouched.
    EXPECT_EQ(archive.members()->pendingCount(), 2);
    EXPECT_EQ(archive.members()->members().size(), 3u);
}

TEST(FileListTest, AppendCopyOutOfOrderStillKeepsGroupsSorted)
{
    FileList copy;
    copy.appendCopy(7, plainEntry("a"));
    copy.appendCopy(3, plainEntry("b"));
    copy.appendCopy(7, plainEntry("c"));
    // Groups created out of order are sorted by the walk as with add. 7's later copy "c" goes
    // before "a".
    EXPECT_EQ(groupsOf(copy), (Groups{{3, {"b"}}, {7, {"c", "a"}}}));
}

TEST(FileListTest, FindInGroupFoldsAsciiCaseAndChecksMemberPaths)
{
    FileList list;
    FileEntry& plain = list.add(8, plainEntry("/Data/Photo.JPG"));
    FileEntry& m1 = list.add(8, memberEntry("/data/Pack.zip", "Dir/One.txt"));
    FileEntry& m2 = list.add(8, memberEntry("/data/pack.zip", "dir/two.txt"));
    list.add(9, plainEntry("/data/other"));
    plain.active = false;
    const SizeGroup* eight = list.findGroup(8);
    ASSERT_NE(eight, nullptr);

    struct Case
    {
        FileEntry probe;
        FileEntry* expected;
    };
    // Archive and member paths are compared with ASCII letters folded, and an entry matches only
    // if both agree. "/data/Pack.zip" and "/data/pack.zip" are therefore one archive, and m2,
    // added last, comes before m1.
    Case cases[] = {
        {plainEntry("/data/photo.jpg"), &plain}, // inactive entries count too
        {plainEntry("/DATA/PHOTO.JPG"), &plain},
        {plainEntry("/data/photo.jpeg"), nullptr},
        {memberEntry("/DATA/PACK.ZIP", "dir/one.TXT"), &m1},
        {memberEntry("/data/pack.zip", "DIR/TWO.TXT"), &m2},
        {memberEntry("/data/pack.zip", "dir/three.txt"), nullptr},
        {plainEntry("/data/pack.zip"), &m2},  // no member path: the first entry of the archive
        {plainEntry("/data/other"), nullptr}, // another group
        {plainEntry("/data/\xC3\xA9"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.probe.path + " / " + c.probe.memberPath());
        EXPECT_EQ(eight->find(c.probe), c.expected);
    }

    // Only ASCII letters fold: other bytes must be equal.
    list.add(1, plainEntry("/x/\xC3\xA9"));
    const SizeGroup* one = list.findGroup(1);
    ASSERT_NE(one, nullptr);
    // The first probe differs from the stored path in a byte above ASCII as well as in letter
    // case, so it must not match. The second differs only in ASCII letters.
    EXPECT_EQ(one->find(plainEntry("/X/\xC3\x89")), nullptr);
    EXPECT_NE(one->find(plainEntry("/X/\xC3\xA9")), nullptr);
}

TEST(FileListTest, FindInGroupDoesNotDisturbAnActiveWalk)
{
    FileList list;
    for (const char* path : {"a", "b", "c"}) {
        list.add(4, plainEntry(path));
    }
    const SizeGroup* four = list.findGroup(4);
    ASSERT_NE(four, nullptr);
    std::vector<std::string> walked;
    for (const FileEntry& e : four->activeEntries()) {
        walked.push_back(e.path.str());
        // find runs on the same group inside the walk, and the walk must still give c, b, a.
        EXPECT_NE(four->find(plainEntry("a")), nullptr);
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"c", "b", "a"}));
}

TEST(FileListTest, NextFullyMatchedArchiveReturnsEachFullyMatchedArchiveOnce)
{
    FileList list;
    std::vector<FileEntry*> a;
    std::vector<FileEntry*> b;
    // Members of both archives spread over groups, before and after each other.
    b.push_back(&list.add(1, memberEntry("/d/B.zip", "b1")));
    a.push_back(&list.add(2, memberEntry("/d/A.zip", "a1")));
    b.push_back(&list.add(3, memberEntry("/d/B.zip", "b2")));
    a.push_back(&list.add(4, memberEntry("/d/a.ZIP", "a2"))); // same archive, other case
    a.push_back(&list.add(4, memberEntry("/d/A.zip", "a3")));
    FileEntry& plain = list.add(2, plainEntry("/d/plain"));
    plain.matched = true;
    for (FileEntry* e : a) {
        e->matched = true;
    }
    b[0]->matched = true; // b2 stays unmatched

    std::string path;
    // A's three members are all matched, the "/d/a.ZIP" one counted with them. B's b2 is
    // unmatched, and the plain entry belongs to no archive, so A is the only archive returned.
    ASSERT_TRUE(list.nextFullyMatchedArchive(path));
    EXPECT_EQ(path, "/d/A.zip");
    // An archive once returned is not returned again, so the second and third calls report that
    // none is left.
    EXPECT_FALSE(list.nextFullyMatchedArchive(path));
    EXPECT_FALSE(list.nextFullyMatchedArchive(path));

    // The list keeps which entries it examined to itself: the entries are not marked.
    for (FileEntry* e : a) {
        EXPECT_EQ(e->archiveKind, kArchiveZip);
    }
    for (FileEntry* e : b) {
        EXPECT_EQ(e->archiveKind, kArchiveZip);
    }
    EXPECT_TRUE(plain.matched);
}

TEST(FileListTest, NextFullyMatchedArchiveIgnoresInactiveMembersAndSeesLaterAdditions)
{
    FileList list;
    FileEntry& c1 = list.add(5, memberEntry("/d/c.tar", "c1"));
    FileEntry& c2 = list.add(6, memberEntry("/d/c.tar", "c2"));
    FileEntry& e1 = list.add(7, memberEntry("/d/e.7z", "e1"));
    c1.matched = true;
    c2.active = false; // unmatched but out of play: does not hold the archive back
    e1.active = false; // an archive with no active member is never a candidate
    c1.archiveKind = kArchiveTar;
    c2.archiveKind = kArchiveTar;
    e1.archiveKind = kArchive7z;

    std::string path;
    ASSERT_TRUE(list.nextFullyMatchedArchive(path));
    EXPECT_EQ(path, "/d/c.tar");
    EXPECT_EQ(c2.archiveKind, kArchiveTar);
    EXPECT_EQ(e1.archiveKind, kArchive7z);
    EXPECT_FALSE(list.nextFullyMatchedArchive(path));

    // f.zip's only member is unmatched, so it is not returned. g.zip, added later with its member
    // matched, is found by the next call.
    list.add(1, memberEntry("/d/f.zip", "f1")).matched = false;
    FileEntry& g = list.add(8, memberEntry("/d/g.zip", "g1"));
    g.matched = true;
    ASSERT_TRUE(list.nextFullyMatchedArchive(path));
    EXPECT_EQ(path, "/d/g.zip");
    EXPECT_FALSE(list.nextFullyMatchedArchive(path));
}

TEST(FileListTest, ClearEmptiesTheListForReuse)
{
    FileList list;
    list.add(3, wholeArchive("/a.zip", {1, 2}));
    list.add(4, plainEntry("x")).appendKnownEqual(nullptr);
    FileList::GroupIterator walk = list.groupsBySize().begin();
    ASSERT_FALSE(ended(walk));
    ASSERT_FALSE(walk->activeEntries().empty());

    // clear drops entries, groups and the key lookup together, and the same list is reused below.
    list.clear();
    EXPECT_EQ(list.total(), 0);
    EXPECT_EQ(list.groupCount(), 0u);
    EXPECT_EQ(list.findGroup(3), nullptr);
    ++walk; // a walk that stood on the cleared list ends
    EXPECT_TRUE(ended(walk));
    EXPECT_TRUE(ended(list.groupsBySize().begin()));

    list.add(4, plainEntry("y"));
    list.add(2, plainEntry("z"));
    // Groups added after clear are sorted as in a new list.
    EXPECT_EQ(groupsOf(list), (Groups{{2, {"z"}}, {4, {"y"}}}));
    EXPECT_EQ(list.total(), 2);
}
