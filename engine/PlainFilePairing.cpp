// Pairing of plain files (and of whole archives): the two lists are merge-walked by size key
// and, within each common size group, every active source entry meets every active
// destination entry of the group in group order. Identical pairs go to handleMatch.
//
// What keeps a group cheap, without changing which pairs are reported or in what order:
// - Checksums rule most pairs out. Instead of testing every pair, the destination group is
//   indexed by head CRC (and full CRC where it was computed); a source entry only meets the
//   entries of its buckets plus those without a CRC (unreadable files, whole archives), taken
//   in group order. Every other pair is counted as done without being looked at.
// - Equality is transitive. Files proven identical form one class (keyed by file identity, so
//   a file listed on both sides is one member); a pair inside one class is identical without
//   reading it again, and a pair between two classes already proven different is different.
// - Two entries with the same device and inode are the same file: marked matched, never
//   compared, never deleted.

#include "base/Ascii.h"
#include "engine/PairingModes.h"
#include "model/DeletePriority.h"
#include "model/IVeskHost.h"
#include "text/MessageIds.h"
#include "text/Messages.h"
#include "text/ProgramTexts.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

namespace vesk {

namespace {

bool sameFile(const FileEntry& a, const FileEntry& b)
{
    return a.device == b.device && a.inode == b.inode && a.memberPath() == b.memberPath();
}

} // namespace

// Per-group state: the destination group indexed by checksum, and the equality classes.
class PlainFilePairing::GroupIndex
{
public:
    void build(const SizeGroup& dest, const PairingShortcuts& enabled)
    {
        m_shortcuts = enabled;
        m_dest.clear();
        m_byHead.clear();
        m_byFull.clear();
        m_headOnly.clear();
        m_noCrc.clear();
        m_classOf.clear();
        m_parent.clear();
        m_different.clear();
        m_destClass.clear();
        m_walked.clear();
        // Sized once for the group (a count over its size is only a little room lost), not
        // grown by doubling: in a group of thousands of files these tables are most of the
        // run's memory.
        m_dest.reserve(static_cast<size_t>(dest.count));
        m_byHead.reserve(static_cast<size_t>(dest.count));
        for (FileEntry& e : dest.entries()) {
            const uint32_t index = static_cast<uint32_t>(m_dest.size());
            m_dest.push_back(&e);
            if (!e.headCrcValid) {
                m_noCrc.push_back(index);
                continue;
            }
            m_byHead.push_back({e.headCrc, index});
            if (fullKnown(e)) {
                m_byFull.push_back({fullKey(e), index});
            } else {
                m_headOnly.push_back({e.headCrc, index});
            }
        }
        // Sorted by key, then by position in the group, so each key's entries are one run
        // in group order.
        std::sort(m_byHead.begin(), m_byHead.end());
        std::sort(m_byFull.begin(), m_byFull.end());
        std::sort(m_headOnly.begin(), m_headOnly.end());
    }

    // Destination entries that may equal a, in group order.
    const std::vector<uint32_t>& candidates(const FileEntry& a)
    {
        m_candidates.clear();
        if (!a.headCrcValid || !m_shortcuts.checksumIndex) {
            m_candidates.resize(m_dest.size());
            for (uint32_t i = 0; i < m_dest.size(); ++i) {
                m_candidates[i] = i;
            }
            return m_candidates;
        }
        if (fullKnown(a)) {
            append(m_byFull, fullKey(a));
            append(m_headOnly, a.headCrc);
        } else {
            append(m_byHead, a.headCrc);
        }
        const size_t middle = m_candidates.size();
        m_candidates.insert(m_candidates.end(), m_noCrc.begin(), m_noCrc.end());
        std::inplace_merge(m_candidates.begin(),
                           m_candidates.begin() + static_cast<std::ptrdiff_t>(middle),
                           m_candidates.end());
        return m_candidates;
    }

    FileEntry* dest(uint32_t index) const { return m_dest[index]; }
    size_t destCount() const { return m_dest.size(); }

    // The class of the destination entry at a position, looked up once per group.
    uint32_t destClass(uint32_t index)
    {
        if (m_destClass.size() != m_dest.size()) {
            m_destClass.clear();
            for (const FileEntry* e : m_dest) {
                m_destClass.push_back(classOf(*e));
            }
        }
        return m_destClass[index];
    }

    // Equality classes over file identities.
    // The class of an entry's file: an index whose root (see root) names the class.
    uint32_t classOf(const FileEntry& e)
    {
        const IdentityKey key{e.device, e.inode};
        auto [it, inserted] = m_classOf.try_emplace(key, static_cast<uint32_t>(m_parent.size()));
        if (inserted) {
            m_parent.push_back(it->second);
        }
        return it->second;
    }
    void proveEqual(const FileEntry& a, const FileEntry& b)
    {
        const uint32_t x = root(classOf(a));
        const uint32_t y = root(classOf(b));
        if (x != y) {
            m_parent[y] = x;
            if (y < m_walked.size() && m_walked[y]) {
                markWalkedRoot(x);
            }
        }
    }
    // A file of the class has met every candidate of the group: every pair of another file of
    // the class is then decided (the candidates of identical files are the same).
    void markWalked(const FileEntry& e) { markWalkedRoot(root(classOf(e))); }
    bool classWalked(const FileEntry& e)
    {
        const uint32_t r = root(classOf(e));
        return r < m_walked.size() && m_walked[r];
    }
    void proveDifferent(const FileEntry& a, const FileEntry& b)
    {
        m_different.push_back({root(classOf(a)), root(classOf(b))});
    }
    // 1 identical, 0 different, -1 unknown.
    int known(const FileEntry& a, const FileEntry& b)
    {
        return m_shortcuts.transitiveEquality ? knownClasses(classOf(a), classOf(b)) : -1;
    }
    // The same for a class (classOf) and a destination position.
    int known(uint32_t classA, uint32_t destIndex)
    {
        return m_shortcuts.transitiveEquality ? knownClasses(classA, destClass(destIndex)) : -1;
    }

    // The class of an entry's file as it stands now (its root).
    uint32_t rootOf(const FileEntry& e) { return root(classOf(e)); }
    // Whether the class and the destination position's file were proven identical, whether or
    // not the pairing may use that to skip a comparison.
    bool provenEqual(uint32_t classA, uint32_t destIndex)
    {
        return root(classA) == root(destClass(destIndex));
    }

private:
    int knownClasses(uint32_t classA, uint32_t classB)
    {
        const uint32_t x = root(classA);
        const uint32_t y = root(classB);
        if (x == y) {
            return 1;
        }
        for (auto& [p, q] : m_different) {
            p = root(p);
            q = root(q);
            if ((p == x && q == y) || (p == y && q == x)) {
                return 0;
            }
        }
        return -1;
    }

    void markWalkedRoot(uint32_t r)
    {
        if (m_walked.size() <= r) {
            m_walked.resize(m_parent.size(), 0);
        }
        m_walked[r] = 1;
    }

    static bool fullKnown(const FileEntry& e) { return e.fullCrcValid || e.crcFromArchive; }
    static uint64_t fullKey(const FileEntry& e)
    {
        return (static_cast<uint64_t>(e.headCrc) << 32) | e.fullCrc;
    }
    // Appends the positions stored under key, merged into group order with those already there.
    template <typename Key>
    void append(const std::vector<std::pair<Key, uint32_t>>& sorted, Key key)
    {
        auto first =
            std::lower_bound(sorted.begin(), sorted.end(), std::pair<Key, uint32_t>{key, 0});
        const size_t middle = m_candidates.size();
        for (auto it = first; it != sorted.end() && it->first == key; ++it) {
            m_candidates.push_back(it->second);
        }
        std::inplace_merge(m_candidates.begin(),
                           m_candidates.begin() + static_cast<std::ptrdiff_t>(middle),
                           m_candidates.end());
    }
    uint32_t root(uint32_t x)
    {
        while (m_parent[x] != x) {
            m_parent[x] = m_parent[m_parent[x]];
            x = m_parent[x];
        }
        return x;
    }

    PairingShortcuts m_shortcuts;
    std::vector<FileEntry*> m_dest;
    std::vector<std::pair<uint32_t, uint32_t>> m_byHead;   // (head CRC, position)
    std::vector<std::pair<uint64_t, uint32_t>> m_byFull;   // (head and full CRC, position)
    std::vector<std::pair<uint32_t, uint32_t>> m_headOnly; // (head CRC, position), no full CRC
    std::vector<uint32_t> m_noCrc;
    std::vector<uint32_t> m_candidates;
    std::unordered_map<IdentityKey, uint32_t, IdentityHash> m_classOf;
    std::vector<uint32_t> m_destClass; // classOf of each destination position
    std::vector<uint8_t> m_walked;     // by class root: see markWalked
    std::vector<uint32_t> m_parent;
    std::vector<std::pair<uint32_t, uint32_t>> m_different;
};

void PlainFilePairing::run(PairingContext& context)
{
    GroupIndex index;
    context.walkCommonGroups([&](const CommonGroup& group) { pairGroup(context, group, index); });
}

void PlainFilePairing::pairGroup(PairingContext& context,
                                 const CommonGroup& group,
                                 GroupIndex& index)
{
    const CompareJob& job = context.job();
    const PairingShortcuts& shortcuts = context.shortcuts();
    ContentComparer& comparer = context.worker().comparer();
    const uint64_t size = group.size;
    index.build(group.dest, shortcuts);
    // Entries of each side by file identity, to find a file's entries in the other list. One
    // file may be listed more than once on a side: under several hard-link names, or reached
    // from two roots.
    // Sorted by identity; entries of one file keep their group order.
    using IdentityMap = std::vector<std::pair<IdentityKey, FileEntry*>>;
    IdentityMap sourceByIdentity;
    sourceByIdentity.reserve(static_cast<size_t>(group.source.count));
    for (FileEntry& e : group.source.entries()) {
        sourceByIdentity.push_back({IdentityKey{e.device, e.inode}, &e});
    }
    std::stable_sort(sourceByIdentity.begin(), sourceByIdentity.end(), ByIdentity{});
    IdentityMap destByIdentity;
    destByIdentity.reserve(index.destCount());
    for (size_t i = 0; i < index.destCount(); ++i) {
        FileEntry* e = index.dest(static_cast<uint32_t>(i));
        destByIdentity.push_back({IdentityKey{e->device, e->inode}, e});
    }
    std::stable_sort(destByIdentity.begin(), destByIdentity.end(), ByIdentity{});
    // The entries of e's file in a map, in group order.
    struct Entries
    {
        IdentityMap::const_iterator first;
        IdentityMap::const_iterator last;
        auto begin() const { return first; }
        auto end() const { return last; }
        bool empty() const { return first == last; }
    };
    auto entriesOf = [](const IdentityMap& map, const FileEntry& e) -> Entries {
        const std::pair<IdentityKey, FileEntry*> probe{IdentityKey{e.device, e.inode}, nullptr};
        const auto range = std::equal_range(map.begin(), map.end(), probe, ByIdentity{});
        return Entries{range.first, range.second};
    };
    // The other list's entry for e's file: the one with e's path when there is one.
    auto twinOf = [&entriesOf](const IdentityMap& map, const FileEntry& e) -> FileEntry* {
        const Entries same = entriesOf(map, e);
        for (const auto& [key, x] : same) {
            if (x->path == e.path) {
                return x;
            }
        }
        return same.empty() ? nullptr : same.begin()->second;
    };
    // With one set of folders and every file listed once, each destination entry is the copy
    // of one source entry (same path), and a pair's mirror is met by the walk of the source
    // file walked second: by then the pair of the first is decided, and when it was identical
    // its files are in one class. So no list of mirrors is kept: a pair whose destination
    // entry is the copy of a source entry already walked, and whose files are known identical,
    // is the mirror of a pair handled then. Otherwise (hard links, two roots reaching one
    // file, names that must agree) the mirrors are kept in the entries' known-equal lists.
    const bool plainMirror = [&] {
        if (!context.destMirrorsSource() || job.nameMatch != kNameMatchAny
            || sourceByIdentity.size() != index.destCount()) {
            return false;
        }
        for (size_t i = 1; i < sourceByIdentity.size(); ++i) {
            if (sourceByIdentity[i].first == sourceByIdentity[i - 1].first) {
                return false;
            }
        }
        return true;
    }();
    // In that case: the original of each destination position, the position of each source
    // entry's copy, and whether the original of a position has been walked.
    std::vector<FileEntry*> originalOf;
    std::unordered_map<const FileEntry*, uint32_t> copyOf;
    std::vector<uint8_t> walked;
    if (plainMirror) {
        originalOf.resize(index.destCount());
        walked.assign(index.destCount(), 0);
        copyOf.reserve(index.destCount());
        for (uint32_t i = 0; i < index.destCount(); ++i) {
            const FileEntry* copy = index.dest(i);
            const Entries same = entriesOf(sourceByIdentity, *copy);
            originalOf[i] = same.empty() ? nullptr : same.begin()->second;
            copyOf.emplace(originalOf[i], i);
        }
    }
    // After a read failure: the entries of the same path (the file listed on both sides) leave
    // the pairing with it, so the file is neither opened nor reported again.
    auto followLeftOut = [&](const FileEntry& failed) {
        for (const IdentityMap* map : {&sourceByIdentity, &destByIdentity}) {
            for (const auto& [key, x] : entriesOf(*map, failed)) {
                if (x->leftOut == 0 && x->path == failed.path) {
                    x->active = false;
                    x->leftOut = failed.leftOut;
                }
            }
        }
    };
    // After a deletion: every entry of the deleted file whose path is gone leaves the pairing
    // (another hard-link name of the file still exists and stays).
    auto forgetDeleted = [&](const FileEntry& deleted) {
        for (const IdentityMap* map : {&sourceByIdentity, &destByIdentity}) {
            for (const auto& [key, x] : entriesOf(*map, deleted)) {
                struct stat st;
                if (x->active && ::lstat(x->path.c_str(), &st) != 0 && errno == ENOENT) {
                    x->active = false;
                }
            }
        }
    };

    // A listing run that wants no pair one by one (reportEveryPair off) within one set of
    // folders: the pairs of a group are not handled as they are found; each class of identical
    // files is reported at the end of the group instead (reportClasses), in the walk order.
    const bool classesOnly = plainMirror && job.noDelete && !context.reportEveryPair();
    std::vector<FileEntry*> walkOrder;

    const int32_t nameMatch = job.nameMatch;
    // The engine's progress record is published after every pair that read a file or was
    // reported, and after every kPublishEvery pairs decided without either.
    constexpr uint32_t kPublishEvery = 256;
    uint32_t sincePublish = 0;
    // Active destination entries, counted again only after an entry may have left the pairing.
    uint64_t activeDest = 0;
    bool recount = true;
    for (FileEntry& sourceEntry : group.source.activeEntries()) {
        if (context.stopRequested()) {
            break;
        }
        FileEntry* const a = &sourceEntry;
        context.setCurrentSource(a);
        if (recount) {
            activeDest = 0;
            for (size_t i = 0; i < index.destCount(); ++i) {
                activeDest += index.dest(static_cast<uint32_t>(i))->active ? 1 : 0;
            }
            recount = false;
        }
        const uint64_t doneBefore = context.comparisonsDone();
        bool aDeleted = false;
        uint64_t visited = 0;
        const uint32_t classA = index.classOf(*a);
        uint32_t copyOfA = UINT32_MAX;
        if (plainMirror) {
            const auto it = copyOf.find(a);
            copyOfA = it == copyOf.end() ? UINT32_MAX : it->second;
        }
        if (classesOnly) {
            walkOrder.push_back(a);
            // A file identical to one that has met every candidate has every pair decided
            // already, and reports none: its walk is only counted.
            if (index.classWalked(*a)) {
                a->matched = true;
                if (copyOfA != UINT32_MAX) {
                    walked[copyOfA] = 1;
                }
                context.countCompared(activeDest);
                if (++sincePublish >= kPublishEvery) {
                    sincePublish = 0;
                    context.publishProgress();
                }
                continue;
            }
        }
        for (uint32_t candidate : index.candidates(*a)) {
            if (context.stopRequested()) {
                break;
            }
            FileEntry* b = index.dest(candidate);
            if (!b->active) {
                continue;
            }
            context.setCurrentDest(b);
            ++visited;
            bool worked = false; // a file was read, or the pair reported
            const bool namesAgree =
                nameMatch == kNameMatchFileName
                    ? equalsIgnoreAsciiCase(a->fileName(), b->fileName())
                : nameMatch == kNameMatchRelativePath
                    ? equalsIgnoreAsciiCase(a->relativePath(), b->relativePath())
                    : true;
            if (!namesAgree) {
                // Different names: not a pair.
            } else if (sameFile(*a, *b)) {
                // The same file reached from both lists.
                a->matched = true;
                b->matched = true;
            } else if (plainMirror ? (walked[candidate] || classesOnly)
                                         && index.provenEqual(classA, candidate)
                                   : a->knownEqualTo(b)) {
                // The mirror of a pair already handled (or, reporting classes only, a pair of
                // files already known identical).
                a->matched = true;
                b->matched = true;
            } else if (!shortcuts.checksums || Checksums::mayBeEqual(a, b)) {
                bool identical = false;
                const int known = a->isPlainFile() ? index.known(classA, candidate) : -1;
                if (known >= 0) {
                    identical = known == 1;
                } else if (a->isPlainFile()) {
                    worked = true;
                    identical = comparer.comparePlainFiles(*a, *b, size);
                    for (const FileEntry* x : {a, b}) {
                        if (x->leftOut != 0) {
                            followLeftOut(*x);
                        }
                    }
                    recount = recount || !b->active || !a->active;
                    if (b->active && a->active) {
                        identical ? index.proveEqual(*a, *b) : index.proveDifferent(*a, *b);
                    }
                } else if (a->isWholeArchive() && b->isWholeArchive()) {
                    worked = true;
                    // An extraction error answered No stops the run (published below).
                    identical = context.worker().compareWholeArchives(*a, *b);
                }
                if (identical && classesOnly) {
                    a->matched = true;
                    b->matched = true;
                    if (FileEntry* a2 = originalOf[candidate]) {
                        a2->headCache = b->headCache;
                    }
                } else if (identical) {
                    worked = true;
                    a->matched = true;
                    b->matched = true;
                    FileEntry* a2 = nullptr;
                    FileEntry* b2 = nullptr;
                    if (plainMirror) {
                        a2 = originalOf[candidate];
                        b2 = copyOfA != UINT32_MAX ? index.dest(copyOfA) : nullptr;
                        if (a2) {
                            a2->headCache = b->headCache;
                        }
                    } else if ((a2 = twinOf(sourceByIdentity, *b)) != nullptr) {
                        a2->headCache = b->headCache;
                        b2 = twinOf(destByIdentity, *a);
                        if (b2) {
                            // The mirror pair, under every name of both files, needs no
                            // second look.
                            for (const auto& [keyX, x] : entriesOf(sourceByIdentity, *b)) {
                                for (const auto& [keyY, y] : entriesOf(destByIdentity, *a)) {
                                    x->appendKnownEqual(y);
                                }
                            }
                        }
                    }
                    if (const FileEntry* deleted = handleMatch(context, a, b, a2, b2, size)) {
                        forgetDeleted(*deleted);
                        recount = true;
                    }
                    if (!a->active) {
                        aDeleted = true;
                        --visited;
                        break;
                    }
                }
            }
            context.countCompared();
            if (worked || ++sincePublish >= kPublishEvery) {
                sincePublish = 0;
                context.publishProgress();
            }
            if (a->leftOut != 0) {
                break; // its file cannot be compared with anything
            }
        }
        if (copyOfA != UINT32_MAX) {
            walked[copyOfA] = 1;
        }
        if (classesOnly && a->active && a->leftOut == 0 && !context.stopRequested()) {
            index.markWalked(*a);
        }
        // Pairs ruled out by checksum, or left by a source file that cannot be read, count as
        // done without being looked at.
        if (!aDeleted && !context.stopRequested()) {
            context.setComparisonsDone(
                std::max<uint64_t>(doneBefore + activeDest, doneBefore + visited));
            context.publishProgress();
        }
    }
    if (classesOnly) {
        reportClasses(context, walkOrder, index, size);
    }
}

void PlainFilePairing::reportClasses(PairingContext& context,
                                     const std::vector<FileEntry*>& walkOrder,
                                     GroupIndex& index,
                                     uint64_t size)
{
    // Handled one by one, the pairs of a class of identical files would name as kept copy, in
    // every pair it is part of, only the file the rules keep against all the others: of those
    // the rules cannot tell apart, the one walked last (a pair whose files the rules cannot
    // tell apart loses the file walked first). Every other file is the deleted copy of some
    // pair. So the class is reported as that file paired with each of the others, which names
    // each file in the role the pairs one by one would give it. The rules order the files (a
    // comparison of one quantity after another), so one pass finds that file.
    std::unordered_map<uint32_t, std::vector<FileEntry*>> classes;
    std::vector<uint32_t> order; // classes in the order of their first file
    for (FileEntry* e : walkOrder) {
        const uint32_t root = index.rootOf(*e);
        auto [it, added] = classes.try_emplace(root);
        if (added) {
            order.push_back(root);
        }
        it->second.push_back(e);
    }
    for (const uint32_t root : order) {
        const std::vector<FileEntry*>& files = classes[root];
        if (files.size() < 2) {
            continue;
        }
        FileEntry* kept = files.front();
        for (FileEntry* e : files) {
            if (e != kept
                && chooseCopyToDelete(*kept, *e, context.job().deletePriority) != CopyToDelete::B) {
                kept = e;
            }
        }
        for (FileEntry* e : files) {
            if (e != kept) {
                context.addSamePair(context.pairRecord(kept, e, size, PairKind::Mirror));
            }
        }
    }
}

FileEntry* PlainFilePairing::handleMatch(PairingContext& context,
                                         FileEntry* a,
                                         FileEntry* b,
                                         FileEntry* a2,
                                         FileEntry* b2,
                                         uint64_t size)
{
    const CompareJob& job = context.job();
    IVeskHost* const host = context.host();
    ScanRecord& record = context.worker().record();
    // 1. Roles: mirror pairs follow the delete-priority rules, other pairs lose the
    // destination copy.
    const bool mirror = b2 != nullptr;
    const PairKind kind = mirror ? PairKind::Mirror : PairKind::OneWay;
    FileEntry* keep = a;
    FileEntry* victim = b;
    if (mirror && chooseCopyToDelete(*a, *b, job.deletePriority) != CopyToDelete::B) {
        keep = b;
        victim = a;
    }

    // 2. What the reports name: entries that outlive the group. A mirrored destination entry
    // is a copy dropped with its group; its original in the source list (a2, the source entry
    // of b's file with b's path) stands for it.
    auto lasting = [&](const FileEntry* e) -> const FileEntry* {
        return context.destMirrorsSource() && e == b && a2 ? a2 : e;
    };
    const PairRecord pair = context.pairRecord(lasting(keep), lasting(victim), size, kind);

    // 3. The log line.
    context.logPair(pair);

    // A whole archive goes only when its listing was complete and took every file: otherwise
    // it may hold more than the members found identical.
    auto wholeArchiveMayGo = [&record](const FileEntry* e) {
        return !e->isWholeArchive() || record.archiveWhollyListed(e->path.str());
    };
    bool deleteNow = !job.noDelete && wholeArchiveMayGo(a) && wholeArchiveMayGo(b);
    if (!job.noDelete && !deleteNow) {
        // Say why the archive stays: the first of the pair not wholly looked at.
        const FileEntry* partial = wholeArchiveMayGo(victim) ? keep : victim;
        context.log(programTextOf(record.archiveListingComplete(partial->path.str())
                                      ? ProgramText::ArchiveKeptMasked
                                      : ProgramText::ArchiveKeptIncomplete,
                                  victim->path,
                                  partial->path));
    }
    if (deleteNow && job.confirmDelete && host) {
        if (!mirror) {
            // The question starts with a line feed.
            deleteNow = context.confirmDeletion(std::string(1, '\n')
                                                + messageText(MessageId::kAskDelete, victim->path));
        } else {
            const SamePair shown = samePairOf(pair);
            DeleteChoice choice{shown.keepName,
                                shown.keepFolder,
                                shown.deleteName,
                                shown.deleteFolder,
                                shown.keepTime,
                                shown.deleteTime};
            switch (host->askWhichToDelete(choice)) {
            case WhichToDelete::KeepCopy:
                std::swap(keep, victim);
                break;
            case WhichToDelete::DeleteCopy:
                break;
            case WhichToDelete::Neither:
                deleteNow = false;
                break;
            case WhichToDelete::CancelRun:
            default:
                context.stopRun();
                deleteNow = false;
                break;
            }
        }
    }

    SafeDelete outcome = SafeDelete::SameFile;
    std::string error;
    if (deleteNow) {
        outcome = context.worker().deleter().deleteIfUnchanged(*victim, size, *keep, &error);
    }
    if (outcome == SafeDelete::Deleted) {
        victim->active = false;
        context.log(messageText(MessageId::kDeleted, victim->path));
        context.pushDeletedPair(context.pairRecord(lasting(keep), lasting(victim), size, kind));
        if (mirror) {
            FileEntry* other = victim == a ? b2 : a2;
            if (other) {
                other->active = false;
            }
        }
        return victim;
    }
    if (deleteNow) {
        context.reportNotDeleted(outcome, victim->path, keep->path, error);
    }
    context.addSamePair(pair);
    return nullptr;
}

} // namespace vesk
