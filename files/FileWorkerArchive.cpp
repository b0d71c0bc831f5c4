// Archive members in the comparison: extracting one member (through the archive backend, which
// keeps what it extracted for the rest of the size group), comparing a reader or a plain file
// with a member, and comparing two whole archives member by member.
//
// A member that cannot be extracted counts as different. Unless archive errors are to be
// ignored the user is asked whether to go on, and No requests a stop of the run.
// An archive whose member could not be read is given up (archiveKind -3) for the rest of the
// run.

#include "archive/IArchiveBackend.h"
#include "base/ByteReader.h"
#include "files/FileWorker.h"
#include "model/IVeskHost.h"
#include "model/TimeText.h"
#include "text/MessageIds.h"
#include "text/Messages.h"

#include <sys/stat.h>

namespace vesk {

namespace {

// The comparer's activity is 1 while a member is extracted and 0 after it.
class ExtractingActivity
{
public:
    explicit ExtractingActivity(ContentComparer& comparer)
        : m_comparer(comparer)
    {
        m_comparer.setActivity(kActivityExtracting);
    }
    ~ExtractingActivity() { m_comparer.setActivity(kActivityNone); }
    ExtractingActivity(const ExtractingActivity&) = delete;
    ExtractingActivity& operator=(const ExtractingActivity&) = delete;

private:
    ContentComparer& m_comparer;
};

} // namespace

std::unique_ptr<ByteReader>
FileWorker::openMember(const FileEntry& entry, const std::string& memberPath, int kind)
{
    if (kind < 0 || kind >= kArchiveKindCount || memberPath.empty()) {
        return nullptr;
    }
    std::unique_ptr<ByteReader> reader;
    {
        ExtractingActivity activity(m_comparer);
        if (m_host) {
            m_host->publishProgress();
        }
        reader = archiveBackend().openMemberReader(kind, entry.path.str(), memberPath);
    }
    if (reader) {
        return reader;
    }
    // After a No (or a stop) nothing more is asked: the run is ending. A question that got no
    // answer stops the run too.
    if (!m_ignoreArchiveErrors && !m_stop->requested() && m_host
        && m_host->askContinueAfterExtractError(entry.path.str(), memberPath) != Answer::Yes) {
        m_stop->request();
    }
    logLine(messageText(MessageId::kExtractFailed, entry.path, memberPath));
    return nullptr;
}

bool FileWorker::compareReaderWithMember(ByteReader* reader1,
                                         const uint8_t*& cache1,
                                         const FileEntry& entry1,
                                         bool useSpare,
                                         FileEntry& entry2,
                                         const std::string& memberPath,
                                         const uint8_t*& memberCache,
                                         uint64_t size)
{
    if (entry2.archiveKind == kArchiveGivenUp) {
        return false;
    }
    if (size == 0) {
        // Two empty inputs are equal once the member is known to extract; the spare-head mark
        // records that it did.
        if (memberCache == nullptr) {
            if (!openMember(entry2, memberPath, entry2.archiveKind)) {
                entry2.archiveKind = kArchiveGivenUp;
                return false;
            }
            memberCache = m_comparer.spareHead();
        }
        return reader1 != nullptr;
    }
    std::unique_ptr<ByteReader> reader2 = openMember(entry2, memberPath, entry2.archiveKind);
    if (!reader2) {
        entry2.archiveKind = kArchiveGivenUp;
        memberCache = nullptr;
        return false;
    }
    const ContentComparer::CompareOutcome outcome =
        m_comparer.compareReaders({.first = {reader1, cache1, entry1},
                                   .second = {reader2.get(), memberCache, entry2},
                                   .size = size,
                                   .useSpare = useSpare});
    reader2.reset();
    if (outcome == ContentComparer::CompareOutcome::SecondUnreadable) {
        entry2.archiveKind = kArchiveGivenUp;
    }
    return outcome == ContentComparer::CompareOutcome::Identical;
}

bool FileWorker::compareFileWithMember(FileEntry& entry1,
                                       FileEntry& entry2,
                                       const std::string& memberPath,
                                       const uint8_t*& memberCache,
                                       uint64_t size,
                                       bool useSpare)
{
    if (entry2.archiveKind == kArchiveGivenUp) {
        return false;
    }
    if (size == 0) {
        if (!m_record.stillAsScanned(entry1, 0)) {
            return false;
        }
        if (memberCache != nullptr) {
            return true;
        }
        MemoryReader empty(nullptr, 0);
        return compareReaderWithMember(
            &empty, entry1.headCache, entry1, useSpare, entry2, memberPath, memberCache, 0);
    }
    FileReader r1;
    if (entry1.leftOut != 0 || !m_comparer.openAsScanned(r1, entry1, size)) {
        return false;
    }
    const bool same = compareReaderWithMember(
        &r1, entry1.headCache, entry1, useSpare, entry2, memberPath, memberCache, size);
    const bool unchanged = m_comparer.stillAsOpened(r1, entry1, size);
    return same && unchanged;
}

bool FileWorker::compareWholeArchives(FileEntry& a, FileEntry& b)
{
    if (!Checksums::sameMemberProfile(a, b)) {
        return false;
    }
    MemberList& membersA = *a.members();
    MemberList& membersB = *b.members();
    for (ArchiveMember& ma : membersA.pending()) {
        std::unique_ptr<ByteReader> reader = openMember(a, ma.name, a.archiveKind);
        if (!reader) {
            break;
        }
        bool found = false;
        for (ArchiveMember& mb : membersB.pending()) {
            if (mb.size > ma.size) {
                break;
            }
            if (mb.size != ma.size || (ma.crcValid && mb.crcValid && ma.crc != mb.crc)) {
                continue;
            }
            if (compareReaderWithMember(
                    reader.get(), ma.headCache, a, false, b, mb.name, mb.headCache, ma.size)) {
                membersB.clearPending(mb);
                found = true;
                break;
            }
            if (b.archiveKind == kArchiveGivenUp || m_stop->requested()) {
                break;
            }
        }
        reader.reset();
        // Both archives hold as many members, each member of a can take at most one of b: a
        // member of a without an identical one in b leaves a member of b over, so the
        // archives differ whatever the remaining members hold.
        if (!found || m_stop->requested() || b.archiveKind == kArchiveGivenUp) {
            break;
        }
    }
    const int32_t remaining = membersB.pendingCount();
    membersB.resetPending();
    return remaining == 0;
}

} // namespace vesk
