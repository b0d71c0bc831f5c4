// Members of source archives against plain destination files. Members carry the CRC their
// archive records, so most of them are ruled out without being extracted; a member that may
// equal a file of its group is extracted once and read against each of them. A destination
// file found inside a source archive is deleted (the member stays), but only while it and the
// member's archive are still the files scanned, and never through a damaged archive. Member
// paths are only handed to the archive backend; no path on disk is ever built from one.

#include "base/ByteReader.h"
#include "engine/PairingModes.h"
#include "model/IVeskHost.h"
#include "text/MessageIds.h"
#include "text/Messages.h"

namespace vesk {

void SourceArchivePairing::run(PairingContext& context)
{
    const CompareJob& job = context.job();
    const PairingShortcuts& shortcuts = context.shortcuts();
    FileWorker& worker = context.worker();
    // Every active destination entry of the group counts as compared with the source entry.
    auto countAll = [&context](const SizeGroup& dest) {
        for ([[maybe_unused]] FileEntry& b : dest.activeEntries()) {
            context.countCompared();
        }
        context.publishProgress();
    };
    context.walkCommonGroups([&](const CommonGroup& group) {
        const uint64_t size = group.size;
        for (FileEntry& sourceEntry : group.source.activeEntries()) {
            if (context.stopRequested()) {
                break;
            }
            FileEntry* const a = &sourceEntry;
            context.setCurrentSource(a);
            // 1. Members no destination file can equal are not extracted.
            if (!a->isMember()
                || (shortcuts.checksums && !Checksums::anyCandidate(a, &group.dest))) {
                countAll(group.dest);
                continue;
            }
            std::unique_ptr<ByteReader> reader =
                worker.openMember(*a, a->memberPath(), a->archiveKind);
            if (!reader) {
                // Reported by openMember; the member counts as different from every file.
                countAll(group.dest);
            }
            // A damaged archive never leads to a deletion, even through its sound members.
            const bool mayDelete =
                !job.noDelete && worker.record().archiveListingComplete(a->path.str());
            // 2. The member against each destination file of the group.
            for (FileEntry& destEntry : group.dest.activeEntries()) {
                if (!reader || context.stopRequested()) {
                    break;
                }
                FileEntry* const b = &destEntry;
                context.setCurrentDest(b);
                if (b->isPlainFile() && (!shortcuts.checksums || Checksums::mayBeEqual(a, b))
                    && worker.comparer().compareReaderWithFile(
                        reader.get(), a->headCache, *a, *b, size)) {
                    a->matched = true;
                    b->matched = true;
                    const PairRecord pair = context.pairRecord(a, b, size, PairKind::OneWay);
                    context.logPair(pair);
                    bool deleteNow = mayDelete;
                    if (deleteNow && job.confirmDelete && context.host()) {
                        deleteNow = context.confirmDeletion(
                            std::string(1, '\n') + messageText(MessageId::kAskDelete, b->path));
                    }
                    // The member's archive is the twin: it must still be the file scanned.
                    SafeDelete outcome = SafeDelete::SameFile;
                    std::string error;
                    if (deleteNow) {
                        outcome = worker.deleter().deleteIfUnchanged(*b, size, *a, &error);
                    }
                    if (outcome == SafeDelete::Deleted) {
                        context.log(messageText(MessageId::kDeleted, b->path));
                        b->active = false;
                        context.pushDeletedPair(pair);
                    } else {
                        if (deleteNow) {
                            context.reportNotDeleted(outcome, b->path, a->path, error);
                        }
                        context.addSamePair(pair);
                    }
                }
                context.countCompared();
                context.publishProgress();
            }
            // 3. The reader goes before the group's member cache is cleared.
            reader.reset();
        }
    });
}

} // namespace vesk
