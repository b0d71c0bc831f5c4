// The three archive modes of the pairing, chosen by which side searches inside archives:
//
// - source archives: members of source archives against plain destination files; a
//   destination file found inside a source archive is deleted (the member stays);
// - destination archives: plain source files against members of destination archives;
//   afterwards an archive every member of which was found on the source is deleted as a whole;
// - member by member (both sides): members against members, results only.
//
// All three walk the size groups both lists hold, like the pairing of plain files: each group
// is laid out in the compare buffer, its checksums are prepared (members carry the CRC their
// archive records, so most of them are ruled out without being extracted), and the archive
// backend's member cache is cleared after every group step, so a member is extracted at most
// once per group. Member paths are only handed to the archive backend; no path on disk is ever
// built from one.
//
// Deleting stays on the safe side: a destination file goes only while it and the member's
// archive are still the files scanned; a destination archive goes only when its listing was
// complete (nothing damaged, nothing left out by the member masks), it is still the file
// listed, and the source files its members matched are still as scanned. The member-by-member
// mode deletes nothing.

#include "archive/IArchiveBackend.h"
#include "base/ByteReader.h"
#include "base/Paths.h"
#include "engine/CompareEngine.h"
#include "model/IVeskHost.h"
#include "text/MessageIds.h"
#include "text/Messages.h"
#include "text/ProgramTexts.h"

#include <unordered_map>

namespace vesk {

namespace {

// The same member of the same archive file reached from both lists.
bool sameMember(const FileEntry& a, const FileEntry& b)
{
    return a.MemberPath == b.MemberPath
           && (a.Path == b.Path || (a.Device == b.Device && a.Inode == b.Inode));
}

} // namespace

void CompareEngine::PairSourceArchives()
{
    // Every active destination entry of the group counts as compared with the source entry.
    auto countAll = [this](const SizeGroup& dest) {
        for ([[maybe_unused]] FileEntry& b : dest.activeEntries()) {
            ++m_comparisonsDone;
        }
        PublishProgress();
    };
    walkCommonGroups([&](const CommonGroup& group) {
        const uint64_t size = group.size;
        for (FileEntry& sourceEntry : group.source.activeEntries()) {
            if (m_stop.requested()) {
                break;
            }
            FileEntry* const a = &sourceEntry;
            m_currentSource = a;
            // 1. Members no destination file can equal are not extracted.
            if (!a->isMember()
                || (shortcuts.checksums && !Checksums::AnyCandidate(a, &group.dest))) {
                countAll(group.dest);
                continue;
            }
            std::unique_ptr<ByteReader> reader =
                m_worker.OpenMember(*a, a->MemberPath, a->ArchiveKind);
            if (!reader) {
                // Reported by OpenMember; the member counts as different from every file.
                countAll(group.dest);
            }
            // A damaged archive never leads to a deletion, even through its sound members.
            const bool mayDelete =
                !m_job.NoDelete && m_worker.record().archiveListingComplete(a->Path);
            // 2. The member against each destination file of the group.
            for (FileEntry& destEntry : group.dest.activeEntries()) {
                if (!reader || m_stop.requested()) {
                    break;
                }
                FileEntry* const b = &destEntry;
                m_currentDest = b;
                if (b->isPlainFile() && (!shortcuts.checksums || Checksums::MayBeEqual(a, b))
                    && m_worker.comparer().CompareReaderWithFile(
                        reader.get(), a->HeadCache, *a, *b, size)) {
                    a->Matched = true;
                    b->Matched = true;
                    const PairRecord pair = pairRecord(a, b, size, PairKind::OneWay);
                    logPair(pair);
                    bool deleteNow = mayDelete;
                    if (deleteNow && m_job.ConfirmDelete && m_host) {
                        deleteNow = confirmDeletion(std::string(1, '\n')
                                                    + MessageText(MessageId::kAskDelete, b->Path));
                    }
                    // The member's archive is the twin: it must still be the file scanned.
                    SafeDelete outcome = SafeDelete::SameFile;
                    std::string error;
                    if (deleteNow) {
                        outcome = m_worker.deleter().deleteIfUnchanged(*b, size, *a, &error);
                    }
                    if (outcome == SafeDelete::Deleted) {
                        log(MessageText(MessageId::kDeleted, b->Path));
                        b->Active = false;
                        m_deletedPairQueue.Push(pair);
                    } else {
                        if (deleteNow) {
                            reportNotDeleted(outcome, b->Path, a->Path, error);
                        }
                        if (m_host) {
                            m_host->AddSamePair(pair);
                        }
                    }
                }
                ++m_comparisonsDone;
                PublishProgress();
            }
            // 3. The reader goes before the group's member cache is cleared.
            reader.reset();
        }
    });
}

void CompareEngine::PairDestinationArchives()
{
    walkCommonGroups([&](const CommonGroup& group) {
        const uint64_t size = group.size;
        for (FileEntry& sourceEntry : group.source.activeEntries()) {
            if (m_stop.requested()) {
                break;
            }
            FileEntry* const a = &sourceEntry;
            m_currentSource = a;
            for (FileEntry& destEntry : group.dest.activeEntries()) {
                if (m_stop.requested()) {
                    break;
                }
                FileEntry* const b = &destEntry;
                m_currentDest = b;
                // The source file may be the very archive that holds the member (seen through
                // another mount, perhaps).
                const bool ownArchive = a->Path == b->Path || SafeDeleter::mayBeOneFile(*a, *b);
                if (!ownArchive && a->isPlainFile() && b->isMember()) {
                    if ((!shortcuts.checksums || Checksums::MayBeEqual(a, b))
                        && m_worker.CompareFileWithMember(
                            *a, *b, b->MemberPath, b->HeadCache, size, true)) {
                        a->Matched = true;
                        b->Matched = true;
                        m_memberTwins[b->Path].push_back(MemberTwin{b, a, size});
                        const PairRecord pair = pairRecord(a, b, size, PairKind::OneWay);
                        logPair(pair);
                        if (m_host) {
                            m_host->AddSamePair(pair);
                        }
                    }
                }
                ++m_comparisonsDone;
                PublishProgress();
            }
        }
    });
    if (!m_stop.requested()) {
        DeleteFullyMatchedArchives();
    }
}

void CompareEngine::DeleteFullyMatchedArchives()
{
    // Whether every matched member of the archive still has a source file as scanned.
    auto twinsStillThere = [this](const std::string& archive) {
        const auto found = m_memberTwins.find(archive);
        if (found == m_memberTwins.end()) {
            return false;
        }
        std::unordered_map<const FileEntry*, bool> memberOk;
        for (const MemberTwin& twin : found->second) {
            bool& ok = memberOk[twin.member];
            ok = ok || m_worker.record().stillAsScanned(*twin.source, twin.size);
        }
        for (const auto& [member, ok] : memberOk) {
            if (!ok) {
                return false;
            }
        }
        return true;
    };

    std::string archive;
    while (m_destList.NextFullyMatchedArchive(archive)) {
        log(MessageText(MessageId::kArchiveMembersInSource, archive));
        if (m_job.NoDelete || m_stop.requested()) {
            continue;
        }
        if (!m_worker.record().archiveWhollyListed(archive)) {
            // Found whole on the source, but maybe not all of it was looked at: say why it stays.
            log(ProgramTextOf(m_worker.record().archiveListingComplete(archive)
                                  ? ProgramText::ArchiveKeptMasked
                                  : ProgramText::ArchiveKeptIncomplete,
                              archive,
                              archive));
            continue;
        }
        if (m_job.ConfirmDelete && m_host
            && !confirmDeletion(MessageText(MessageId::kAskDelete, archive))) {
            continue;
        }
        if (!twinsStillThere(archive)) {
            noteNotDeleted(ProgramTextOf(ProgramText::ArchiveKeptChanged, archive));
            continue;
        }
        std::string error;
        const SafeDelete outcome = m_worker.deleter().deleteArchiveIfUnchanged(archive, &error);
        if (outcome == SafeDelete::Deleted) {
            log(MessageText(MessageId::kDeleted, archive));
            m_deletedArchiveQueue.Push(archive);
        } else if (outcome == SafeDelete::Failed) {
            reportNotDeleted(outcome, archive, {}, error);
        } else {
            noteNotDeleted(ProgramTextOf(ProgramText::ArchiveKeptChanged, archive));
        }
    }
}

void CompareEngine::PairArchiveMembers()
{
    walkCommonGroups([&](const CommonGroup& group) {
        const uint64_t size = group.size;
        for (FileEntry& sourceEntry : group.source.activeEntries()) {
            if (m_stop.requested()) {
                break;
            }
            FileEntry* const a = &sourceEntry;
            m_currentSource = a;
            // 1. A member is extracted only when some other member of the group may equal it:
            //    meeting itself, or the mirror of a pair already found, needs no reading.
            bool anyCandidate = false;
            if (a->isMember()) {
                for (const FileEntry& b : group.dest.entries()) {
                    anyCandidate = b.Active && b.isMember() && !sameMember(*a, b)
                                   && !a->knownEqualTo(&b)
                                   && (!shortcuts.checksums || Checksums::MayBeEqual(a, &b));
                    if (anyCandidate) {
                        break;
                    }
                }
            }
            std::unique_ptr<ByteReader> reader;
            if (anyCandidate) {
                reader = m_worker.OpenMember(*a, a->MemberPath, a->ArchiveKind);
                if (m_stop.requested()) {
                    PublishProgress(); // an extraction error answered No
                }
            }
            for (FileEntry& destEntry : group.dest.activeEntries()) {
                if (m_stop.requested()) {
                    break;
                }
                FileEntry* const b = &destEntry;
                m_currentDest = b;
                if (!a->isMember() || !b->isMember()) {
                    // Only members take part in this mode.
                } else if (sameMember(*a, *b) || a->knownEqualTo(b)) {
                    a->Matched = true;
                    b->Matched = true;
                } else if (reader && (!shortcuts.checksums || Checksums::MayBeEqual(a, b))
                           && m_worker.CompareReaderWithMember(reader.get(),
                                                               a->HeadCache,
                                                               *a,
                                                               true,
                                                               *b,
                                                               b->MemberPath,
                                                               b->HeadCache,
                                                               size)) {
                    a->Matched = true;
                    b->Matched = true;
                    // The mirror: the source list also holds b's member and the destination
                    // list a's. The pair is then reported once.
                    PairKind kind = PairKind::OneWay;
                    if (FileEntry* a2 = group.source.find(*b)) {
                        a2->HeadCache = b->HeadCache;
                        if (FileEntry* b2 = group.dest.find(*a)) {
                            a2->appendKnownEqual(b2);
                            kind = PairKind::Mirror;
                        }
                    }
                    const PairRecord pair = pairRecord(a, b, size, kind);
                    logPair(pair);
                    if (m_host) {
                        m_host->AddSamePair(pair);
                    }
                }
                ++m_comparisonsDone;
                PublishProgress();
            }
            reader.reset();
        }
    });
}

} // namespace vesk
