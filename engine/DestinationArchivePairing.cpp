// Plain source files against members of destination archives. Members carry the CRC their
// archive records, so most of them are ruled out without being extracted. Nothing is deleted
// while the lists are paired; afterwards each destination archive every member of which was
// found on the source is deleted as a whole, but only when its listing was complete (nothing
// damaged, nothing left out by the member masks), it is still the file listed, and the source
// files its members matched are still as scanned. Member paths are only handed to the archive
// backend; no path on disk is ever built from one.

#include "engine/PairingModes.h"
#include "model/IVeskHost.h"
#include "text/MessageIds.h"
#include "text/Messages.h"
#include "text/ProgramTexts.h"

namespace vesk {

void DestinationArchivePairing::run(PairingContext& context)
{
    const PairingShortcuts& shortcuts = context.shortcuts();
    FileWorker& worker = context.worker();
    context.walkCommonGroups([&](const CommonGroup& group) {
        const uint64_t size = group.size;
        for (FileEntry& sourceEntry : group.source.activeEntries()) {
            if (context.stopRequested()) {
                break;
            }
            FileEntry* const a = &sourceEntry;
            context.setCurrentSource(a);
            for (FileEntry& destEntry : group.dest.activeEntries()) {
                if (context.stopRequested()) {
                    break;
                }
                FileEntry* const b = &destEntry;
                context.setCurrentDest(b);
                // The source file may be the very archive that holds the member (seen through
                // another mount, perhaps).
                const bool ownArchive = a->path == b->path || SafeDeleter::mayBeOneFile(*a, *b);
                if (!ownArchive && a->isPlainFile() && b->isMember()) {
                    if ((!shortcuts.checksums || Checksums::mayBeEqual(a, b))
                        && worker.compareFileWithMember(
                            *a, *b, b->memberPath(), b->headCache, size, true)) {
                        a->matched = true;
                        b->matched = true;
                        m_memberTwins[b->path.str()].push_back(MemberTwin{b, a, size});
                        const PairRecord pair = context.pairRecord(a, b, size, PairKind::OneWay);
                        context.logPair(pair);
                        context.addSamePair(pair);
                    }
                }
                context.countCompared();
                context.publishProgress();
            }
        }
    });
    if (!context.stopRequested()) {
        deleteFullyMatchedArchives(context);
    }
}

void DestinationArchivePairing::deleteFullyMatchedArchives(PairingContext& context)
{
    const CompareJob& job = context.job();
    FileWorker& worker = context.worker();
    // Whether every matched member of the archive still has a source file as scanned.
    auto twinsStillThere = [this, &worker](const std::string& archive) {
        const auto found = m_memberTwins.find(archive);
        if (found == m_memberTwins.end()) {
            return false;
        }
        std::unordered_map<const FileEntry*, bool> memberOk;
        for (const MemberTwin& twin : found->second) {
            bool& ok = memberOk[twin.member];
            ok = ok || worker.record().stillAsScanned(*twin.source, twin.size);
        }
        for (const auto& [member, ok] : memberOk) {
            if (!ok) {
                return false;
            }
        }
        return true;
    };

    std::string archive;
    while (context.destList().nextFullyMatchedArchive(archive)) {
        context.log(messageText(MessageId::kArchiveMembersInSource, archive));
        if (job.noDelete || context.stopRequested()) {
            continue;
        }
        if (!worker.record().archiveWhollyListed(archive)) {
            // Found whole on the source, but maybe not all of it was looked at: say why it stays.
            context.log(programTextOf(worker.record().archiveListingComplete(archive)
                                          ? ProgramText::ArchiveKeptMasked
                                          : ProgramText::ArchiveKeptIncomplete,
                                      archive,
                                      archive));
            continue;
        }
        if (job.confirmDelete && context.host()
            && !context.confirmDeletion(messageText(MessageId::kAskDelete, archive))) {
            continue;
        }
        if (!twinsStillThere(archive)) {
            context.noteNotDeleted(programTextOf(ProgramText::ArchiveKeptChanged, archive));
            continue;
        }
        std::string error;
        const SafeDelete outcome = worker.deleter().deleteArchiveIfUnchanged(archive, &error);
        if (outcome == SafeDelete::Deleted) {
            context.log(messageText(MessageId::kDeleted, archive));
            context.pushDeletedArchive(archive);
        } else if (outcome == SafeDelete::Failed) {
            context.reportNotDeleted(outcome, archive, {}, error);
        } else {
            context.noteNotDeleted(programTextOf(ProgramText::ArchiveKeptChanged, archive));
        }
    }
}

} // namespace vesk
