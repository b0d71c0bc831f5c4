// Members of source archives against members of destination archives: results only, nothing
// is deleted. Members carry the CRC their archive records, so a member is extracted only when
// some other member of its group may equal it, and then once for the whole group (the archive
// backend's member cache is cleared after every group). Member paths are only handed to the
// archive backend; no path on disk is ever built from one.

#include "base/ByteReader.h"
#include "engine/PairingModes.h"

namespace vesk {

namespace {

// The same member of the same archive file reached from both lists.
bool sameMember(const FileEntry& a, const FileEntry& b)
{
    return a.memberPath() == b.memberPath()
           && (a.path == b.path || (a.device == b.device && a.inode == b.inode));
}

} // namespace

void MemberPairing::run(PairingContext& context)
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
            // 1. A member is extracted only when some other member of the group may equal it:
            //    meeting itself, or the mirror of a pair already found, needs no reading.
            bool anyCandidate = false;
            if (a->isMember()) {
                for (const FileEntry& b : group.dest.entries()) {
                    anyCandidate = b.active && b.isMember() && !sameMember(*a, b)
                                   && !a->knownEqualTo(&b)
                                   && (!shortcuts.checksums || Checksums::mayBeEqual(a, &b));
                    if (anyCandidate) {
                        break;
                    }
                }
            }
            std::unique_ptr<ByteReader> reader;
            if (anyCandidate) {
                reader = worker.openMember(*a, a->memberPath(), a->archiveKind);
                if (context.stopRequested()) {
                    context.publishProgress(); // an extraction error answered No
                }
            }
            for (FileEntry& destEntry : group.dest.activeEntries()) {
                if (context.stopRequested()) {
                    break;
                }
                FileEntry* const b = &destEntry;
                context.setCurrentDest(b);
                if (!a->isMember() || !b->isMember()) {
                    // Only members take part in this mode.
                } else if (sameMember(*a, *b) || a->knownEqualTo(b)) {
                    a->matched = true;
                    b->matched = true;
                } else if (reader && (!shortcuts.checksums || Checksums::mayBeEqual(a, b))
                           && worker.compareReaderWithMember(reader.get(),
                                                             a->headCache,
                                                             *a,
                                                             true,
                                                             *b,
                                                             b->memberPath(),
                                                             b->headCache,
                                                             size)) {
                    a->matched = true;
                    b->matched = true;
                    // The mirror: the source list also holds b's member and the destination
                    // list a's. The pair is then reported once.
                    PairKind kind = PairKind::OneWay;
                    if (FileEntry* a2 = group.source.find(*b)) {
                        a2->headCache = b->headCache;
                        if (FileEntry* b2 = group.dest.find(*a)) {
                            a2->appendKnownEqual(b2);
                            kind = PairKind::Mirror;
                        }
                    }
                    const PairRecord pair = context.pairRecord(a, b, size, kind);
                    context.logPair(pair);
                    context.addSamePair(pair);
                }
                context.countCompared();
                context.publishProgress();
            }
            reader.reset();
        }
    });
}

} // namespace vesk
