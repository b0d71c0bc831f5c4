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
    e.Path = path;
    return e;
}

FileEntry memberEntry(const std::string& archive, const std::string& member)
{
    FileEntry e;
    e.Path = archive;
    e.MemberPath = member;
    e.ArchiveKind = kArchiveZip;
    return e;
}

FileEntry wholeArchive(const std::string& path, const std::vector<uint64_t>& memberSizes)
{
    FileEntry e;
    e.Path = path;
    e.ArchiveKind = kArchiveZip;
    e.Members = std::make_unique<MemberList>();
    for (size_t i = 0; i < memberSizes.size(); ++i) {
        ArchiveMember m;
        m.Name = "m" + std::to_string(i);
        m.Size = memberSizes[i];
        e.Members->insert(m);
    }
    return e;
}

using Groups = std::vector<std::pair<uint64_t, std::vector<std::string>>>;

// Every group in walk order with the paths of all its entries (active or not).
Groups groupsOf(FileList& list)
{
    Groups groups;
    for (const SizeGroup& group : list.groupsBySize()) {
        std::vector<std::string> paths;
        for (const FileEntry& e : group.entries()) {
            paths.push_back(e.Path);
        }
        groups.emplace_back(group.Size, paths);
    }
    return groups;
}

std::vector<std::string> activeOfGroup(FileList& list, uint64_t key)
{
    std::vector<std::string> paths;
    const SizeGroup* group = list.findGroup(key);
    EXPECT_NE(group, nullptr);
    for (const FileEntry& e : group ? group->activeEntries() : EntryChain<true>(nullptr)) {
        paths.push_back(e.Path);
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
            items.emplace_back(group.Size, e.Path);
        }
    }
    std::vector<std::string> overall;
    for (const FileEntry& e : list.activeEntries()) {
        overall.push_back(e.Path);
    }
    EXPECT_EQ(overall.size(), items.size());
    for (size_t i = 0; i < std::min(overall.size(), items.size()); ++i) {
        EXPECT_EQ(overall[i], items[i].second);
    }
    return items;
}

bool ended(const FileList::GroupIterator& walk)
{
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
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const uint64_t key = (i % 3 == 0) ? (seed >> 1) % 5000 : seed; // repeats and huge keys
        const std::string path = "p" + std::to_string(i);
        list.add(key, plainEntry(path));
        model[key].insert(model[key].begin(), path);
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
    e.Modified = 42;
    e.DirLength = 3;
    e.RootLength = 1;
    e.Matched = true;
    e.Active = false;
    e.HeadCache = block;
    e.HeadCrc = 1;
    e.FullCrc = 2;
    e.HeadCrcValid = true;
    e.FullCrcValid = true;
    e.CrcFromArchive = true;

    FileList list;
    FileEntry& stored = list.add(9, std::move(e));
    EXPECT_FALSE(stored.Matched);
    EXPECT_TRUE(stored.Active);
    EXPECT_EQ(stored.HeadCache, nullptr);
    EXPECT_EQ(stored.HeadCrc, 0u);
    EXPECT_EQ(stored.FullCrc, 0u);
    EXPECT_FALSE(stored.HeadCrcValid);
    EXPECT_FALSE(stored.FullCrcValid);
    EXPECT_FALSE(stored.CrcFromArchive);
    EXPECT_EQ(stored.Path, "/a/x.zip");
    EXPECT_EQ(stored.MemberPath, "d/m.txt");
    EXPECT_EQ(stored.ArchiveKind, kArchiveZip);
    EXPECT_EQ(stored.Modified, 42u);
    EXPECT_EQ(stored.DirLength, 3);
    EXPECT_EQ(stored.RootLength, 1);
}

TEST(FileListTest, StoredEntriesKeepTheirAddressWhileTheListGrows)
{
    FileList list;
    FileEntry* first = &list.add(3, plainEntry("first"));
    FileEntry* second = &list.add(1ULL << 40, plainEntry("second"));
    for (int i = 0; i < 50000; ++i) {
        list.add(static_cast<uint64_t>(i % 997), plainEntry("n" + std::to_string(i)));
    }
    EXPECT_EQ(first->Path, "first");
    EXPECT_EQ(second->Path, "second");

    const SizeGroup* three = list.findGroup(3);
    ASSERT_NE(three, nullptr);
    bool seen = false;
    for (FileEntry& e : three->entries()) {
        seen = seen || &e == first;
    }
    EXPECT_TRUE(seen);
    const SizeGroup* big = list.findGroup(1ULL << 40);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->First, second);
}

TEST(FileListTest, WalksGoOnAfterAdditionsWithTheGroupsBeyondTheirPlace)
{
    FileList list;
    list.add(10, plainEntry("a"));
    list.add(30, plainEntry("b"));

    FileList::GroupIterator walk = list.groupsBySize().begin();
    ASSERT_FALSE(ended(walk));
    EXPECT_EQ(walk->Size, 10u);

    FileEntry& added = list.add(20, plainEntry("c"));
    const SizeGroup* twenty = list.findGroup(20);
    ASSERT_NE(twenty, nullptr);
    EXPECT_EQ(twenty->Size, 20u);
    EXPECT_EQ(twenty->Count, 1);
    EXPECT_EQ(twenty->First, &added);
    EXPECT_EQ(twenty->find(plainEntry("C")), &added);

    // The walk goes on after its group; groups added beyond it are visited in key order.
    list.add(25, plainEntry("d"));
    ++walk;
    ASSERT_FALSE(ended(walk));
    EXPECT_EQ(walk->Size, 20u);
    ++walk;
    ASSERT_FALSE(ended(walk));
    EXPECT_EQ(walk->Size, 25u);
    ++walk;
    ASSERT_FALSE(ended(walk));
    EXPECT_EQ(walk->Size, 30u);
    ++walk;
    EXPECT_TRUE(ended(walk));

    // A group added behind the walk is not visited by it, and the walk stays on its group.
    walk = list.groupsBySize().begin();
    while (!ended(walk) && walk->Size != 20) {
        ++walk;
    }
    ASSERT_FALSE(ended(walk));
    list.add(5, plainEntry("e"));
    list.add(20, plainEntry("f"));
    EXPECT_EQ(walk->Size, 20u);
    EXPECT_EQ(walk->First->Path, "f");
    ++walk;
    ASSERT_FALSE(ended(walk));
    EXPECT_EQ(walk->Size, 25u);

    EXPECT_EQ(groupsOf(list),
              (Groups{{5, {"e"}}, {10, {"a"}}, {20, {"f", "c"}}, {25, {"d"}}, {30, {"b"}}}));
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
    e.Active = false;
    f.Active = false;
    d.Active = false;
    a.Active = false;

    const SizeGroup* three = list.findGroup(3);
    ASSERT_NE(three, nullptr);
    EXPECT_TRUE(three->activeEntries().empty());
    EXPECT_EQ(three->First, &f);
    EXPECT_EQ(three->Count, 2);

    EXPECT_EQ(activeOfGroup(list, 2), std::vector<std::string>{"c"});
    EXPECT_EQ(activeOfGroup(list, 1), std::vector<std::string>{"b"});
    EXPECT_EQ(list.findGroup(1)->First, &b);

    EXPECT_EQ(activeOverall(list),
              (std::vector<std::pair<uint64_t, std::string>>{{1, "b"}, {2, "c"}, {4, "g"}}));

    b.Active = false;
    c.Active = false;
    list.add(4, plainEntry("h")).Active = false;
    FileEntry* g = list.findGroup(4)->First->Next;
    ASSERT_EQ(g->Path, "g");
    g->Active = false;
    EXPECT_TRUE(list.activeEntries().begin() == std::default_sentinel);
}

TEST(FileListTest, WalksOnAnEmptyListFindNothing)
{
    FileList list;
    EXPECT_TRUE(ended(list.groupsBySize().begin()));
    EXPECT_TRUE(list.activeEntries().begin() == std::default_sentinel);
    EXPECT_EQ(list.findGroup(99), nullptr);
    EXPECT_EQ(list.findGroup(0), nullptr);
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
    EXPECT_EQ(list.findGroup(60)->Count, 4);
    EXPECT_EQ(list.total(), 4);

    // A member list with one member already paired counts what is still pending.
    FileEntry partly = wholeArchive("/s/c.zip", {5, 5});
    partly.Members->clearPending(*partly.Members->pending().begin());
    list.add(10, std::move(partly));
    EXPECT_EQ(list.findGroup(10)->Count, 1);
    EXPECT_EQ(list.total(), 5);
}

TEST(FileListTest, AppendCopyRebuildsTheListFromAnOverallWalk)
{
    static const uint8_t block[1] = {0};
    FileList source;
    source.add(5, plainEntry("a"));
    source.add(5, plainEntry("b"));
    source.add(5, plainEntry("c")); // source group 5: c b a
    source.add(2, plainEntry("gone")).Active = false;
    source.add(1ULL << 63, plainEntry("big"));
    FileEntry& archive = source.add(60, wholeArchive("/s/x.zip", {30, 10, 20}));
    FileEntry& member = source.add(5, memberEntry("/s/y.zip", "m"));
    member.Modified = 77;
    member.Device = 3;
    member.Inode = 4;
    member.DirLength = 3;
    member.RootLength = 2;
    member.HeadCrc = 11;
    member.FullCrc = 12;
    member.HeadCrcValid = true;
    member.FullCrcValid = true;
    member.CrcFromArchive = true;
    member.Matched = true;
    member.HeadCache = block;
    member.appendKnownEqual(&archive);

    // One member of the archive was paired; its pending members carry a head cache.
    MemberList::PendingRange pending = archive.Members->pending();
    auto it = pending.begin();
    ASSERT_TRUE(it != pending.end()); // size 10
    archive.Members->clearPending(*it++);
    ASSERT_TRUE(it != pending.end());
    it->HeadCache = block;

    FileList copy;
    for (const SizeGroup& group : source.groupsBySize()) {
        for (const FileEntry& e : group.activeEntries()) {
            copy.appendCopy(group.Size, e);
        }
    }

    EXPECT_EQ(
        groupsOf(copy),
        (Groups{{5, {"a", "b", "c", "/s/y.zip"}}, {60, {"/s/x.zip"}}, {1ULL << 63, {"big"}}}));
    EXPECT_EQ(copy.total(), 4 + 2 + 1);

    ASSERT_NE(copy.findGroup(5), nullptr);
    FileEntry* m = copy.findGroup(5)->find(memberEntry("/s/y.zip", "m"));
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m, &member);
    EXPECT_EQ(m->MemberPath, "m");
    EXPECT_EQ(m->ArchiveKind, kArchiveZip);
    EXPECT_EQ(m->Modified, 77u);
    EXPECT_EQ(m->Device, 3u);
    EXPECT_EQ(m->Inode, 4u);
    EXPECT_EQ(m->DirLength, 3);
    EXPECT_EQ(m->RootLength, 2);
    EXPECT_EQ(m->HeadCrc, 11u);
    EXPECT_EQ(m->FullCrc, 12u);
    EXPECT_TRUE(m->HeadCrcValid);
    EXPECT_TRUE(m->FullCrcValid);
    EXPECT_TRUE(m->CrcFromArchive);
    EXPECT_FALSE(m->Matched);
    EXPECT_TRUE(m->Active);
    EXPECT_EQ(m->HeadCache, nullptr);
    EXPECT_FALSE(m->KnownEqual && m->KnownEqual->count() != 0);

    const SizeGroup* sixty = copy.findGroup(60);
    ASSERT_NE(sixty, nullptr);
    EXPECT_EQ(sixty->Count, 2);
    FileEntry* x = sixty->First;
    ASSERT_TRUE(x->isWholeArchive());
    EXPECT_NE(x->Members.get(), archive.Members.get());
    EXPECT_EQ(x->Members->pendingCount(), 2);
    ASSERT_EQ(x->Members->members().size(), 2u);
    EXPECT_EQ(x->Members->members()[0].Size, 20u);
    EXPECT_EQ(x->Members->members()[1].Size, 30u);
    for (const ArchiveMember& copied : x->Members->members()) {
        EXPECT_TRUE(copied.Pending);
        EXPECT_EQ(copied.HeadCache, nullptr);
    }
    // The source is untouched.
    EXPECT_EQ(archive.Members->pendingCount(), 2);
    EXPECT_EQ(archive.Members->members().size(), 3u);
}

TEST(FileListTest, AppendCopyOutOfOrderStillKeepsGroupsSorted)
{
    FileList copy;
    copy.appendCopy(7, plainEntry("a"));
    copy.appendCopy(3, plainEntry("b"));
    copy.appendCopy(7, plainEntry("c"));
    EXPECT_EQ(groupsOf(copy), (Groups{{3, {"b"}}, {7, {"c", "a"}}}));
}

TEST(FileListTest, FindInGroupFoldsAsciiCaseAndChecksMemberPaths)
{
    FileList list;
    FileEntry& plain = list.add(8, plainEntry("/Data/Photo.JPG"));
    FileEntry& m1 = list.add(8, memberEntry("/data/Pack.zip", "Dir/One.txt"));
    FileEntry& m2 = list.add(8, memberEntry("/data/pack.zip", "dir/two.txt"));
    list.add(9, plainEntry("/data/other"));
    plain.Active = false;
    const SizeGroup* eight = list.findGroup(8);
    ASSERT_NE(eight, nullptr);

    struct Case
    {
        FileEntry probe;
        FileEntry* expected;
    };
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
        SCOPED_TRACE(c.probe.Path + " / " + c.probe.MemberPath);
        EXPECT_EQ(eight->find(c.probe), c.expected);
    }

    // Only ASCII letters fold: other bytes must be equal.
    list.add(1, plainEntry("/x/\xC3\xA9"));
    const SizeGroup* one = list.findGroup(1);
    ASSERT_NE(one, nullptr);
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
        walked.push_back(e.Path);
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
    plain.Matched = true;
    for (FileEntry* e : a) {
        e->Matched = true;
    }
    b[0]->Matched = true; // b2 stays unmatched

    std::string path;
    ASSERT_TRUE(list.nextFullyMatchedArchive(path));
    EXPECT_EQ(path, "/d/A.zip");
    EXPECT_FALSE(list.nextFullyMatchedArchive(path));
    EXPECT_FALSE(list.nextFullyMatchedArchive(path));

    // The list keeps which entries it examined to itself: the entries are not marked.
    for (FileEntry* e : a) {
        EXPECT_EQ(e->ArchiveKind, kArchiveZip);
    }
    for (FileEntry* e : b) {
        EXPECT_EQ(e->ArchiveKind, kArchiveZip);
    }
    EXPECT_TRUE(plain.Matched);
}

TEST(FileListTest, NextFullyMatchedArchiveIgnoresInactiveMembersAndSeesLaterAdditions)
{
    FileList list;
    FileEntry& c1 = list.add(5, memberEntry("/d/c.tar", "c1"));
    FileEntry& c2 = list.add(6, memberEntry("/d/c.tar", "c2"));
    FileEntry& e1 = list.add(7, memberEntry("/d/e.7z", "e1"));
    c1.Matched = true;
    c2.Active = false; // unmatched but out of play: does not hold the archive back
    e1.Active = false; // an archive with no active member is never a candidate
    c1.ArchiveKind = kArchiveTar;
    c2.ArchiveKind = kArchiveTar;
    e1.ArchiveKind = kArchive7z;

    std::string path;
    ASSERT_TRUE(list.nextFullyMatchedArchive(path));
    EXPECT_EQ(path, "/d/c.tar");
    EXPECT_EQ(c2.ArchiveKind, kArchiveTar);
    EXPECT_EQ(e1.ArchiveKind, kArchive7z);
    EXPECT_FALSE(list.nextFullyMatchedArchive(path));

    list.add(1, memberEntry("/d/f.zip", "f1")).Matched = false;
    FileEntry& g = list.add(8, memberEntry("/d/g.zip", "g1"));
    g.Matched = true;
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

    list.clear();
    EXPECT_EQ(list.total(), 0);
    EXPECT_EQ(list.groupCount(), 0u);
    EXPECT_EQ(list.findGroup(3), nullptr);
    ++walk; // a walk that stood on the cleared list ends
    EXPECT_TRUE(ended(walk));
    EXPECT_TRUE(ended(list.groupsBySize().begin()));

    list.add(4, plainEntry("y"));
    list.add(2, plainEntry("z"));
    EXPECT_EQ(groupsOf(list), (Groups{{2, {"z"}}, {4, {"y"}}}));
    EXPECT_EQ(list.total(), 2);
}
