// Byte comparison of two inputs of one size group.
//
// The compare buffer is allocated once and laid out per size group (prepareGroup): two block
// buffers of maxBlock bytes, a spare head and a pool of heads. The first block ("head") of
// every input is read once per group and kept in the pool, so an entry compared with many
// others costs one head read, and most different files are told apart by their heads alone.
// Later blocks grow by a factor of four up to maxBlock, and no memory is allocated while
// comparing.
//
// Two inputs are read at once only when they are files on different physical disks; on one
// disk the reads alternate. A block is always filled completely (short reads are continued),
// and inputs that end early are different, so the two readers can never drift apart.
//
// A plain file is compared only while it is still the file that was scanned: same device,
// inode, size, modification and status-change time, checked when it is opened and again after
// it was read. A file no longer than a head whose head is cached is compared from the cache; it
// is then only looked at (lstat through its folder) for the same check. A
// file replaced or rewritten since then is reported as different, because a deletion may follow
// an "identical" answer. Such a file, and one that cannot be read, leaves the pairing with one
// log line: it would fail the same way against every other file of its group.

#include "files/ContentComparer.h"

#include "base/ByteReader.h"
#include "files/ScanRecord.h"
#include "model/FileEntry.h"
#include "model/IVeskHost.h"
#include "model/TimeText.h"
#include "text/MessageIds.h"
#include "text/Messages.h"
#include "text/ProgramTexts.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace vesk {

namespace {

constexpr uint64_t kHeadMax = 2048;
// Files larger than this are announced to the kernel as read sequentially.
constexpr uint64_t kSequentialHintFrom = 256 * 1024;

uint64_t headSizeOf(uint64_t size)
{
    return std::min<uint64_t>(size, kHeadMax);
}

// Reads until `count` bytes are in or the input ends. False on a read error.
bool readFull(ByteReader& reader, uint8_t* buffer, uint32_t count, uint32_t& got)
{
    got = 0;
    while (got < count) {
        int32_t n = 0;
        if (!reader.read(buffer + got, count - got, n)) {
            return false;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<uint32_t>(n);
    }
    return true;
}

void hintSequential(const FileReader& reader, uint64_t size)
{
    if (size >= kSequentialHintFrom) {
        (void)::posix_fadvise(reader.handle(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
}

// activity is 2 while a comparison runs and 0 after it, however it ends.
class ComparingActivity
{
public:
    explicit ComparingActivity(std::atomic<int32_t>& activity)
        : m_activity(activity)
    {
        m_activity = 2;
    }
    ~ComparingActivity() { m_activity = 0; }
    ComparingActivity(const ComparingActivity&) = delete;
    ComparingActivity& operator=(const ComparingActivity&) = delete;

private:
    std::atomic<int32_t>& m_activity;
};

} // namespace

bool ContentComparer::allocateBuffer(uint64_t bytes)
{
    if (bytes == m_bufferSize && (bytes == 0 || m_buffer)) {
        return true;
    }
    m_buffer.reset();
    m_bufferSize = 0;
    m_halfSize = 0;
    m_blockSize = 0;
    m_maxBlock = 0;
    m_bufferA = m_bufferB = m_spareHead = m_poolNext = nullptr;
    m_headSize = 0;
    m_spareOwner = nullptr;
    if (bytes == 0) {
        return true;
    }
    if (bytes < kMinBufferSize || bytes > SIZE_MAX) {
        return false;
    }
    m_buffer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
    if (!m_buffer) {
        return false;
    }
    m_bufferSize = bytes;
    m_halfSize = bytes / 2;
    m_bufferA = m_bufferB = m_spareHead = m_poolNext = m_buffer.get();
    return true;
}

void ContentComparer::releaseBuffer()
{
    // No archive backend is loaded in this build, so there is none to unload first.
    (void)allocateBuffer(0);
}

void ContentComparer::prepareGroup(uint64_t size, int64_t count)
{
    const uint64_t head = headSizeOf(size);
    m_blockSize = head;
    m_headSize = head;
    m_spareOwner = nullptr;
    if (!m_buffer) {
        m_maxBlock = 0;
        m_bufferB = m_spareHead = m_poolNext = nullptr;
        return;
    }
    // The spare head always needs its room, so at least one head is reserved.
    const uint64_t heads = static_cast<uint64_t>(std::max<int64_t>(count, 1)) * head;
    uint64_t m = size;
    if (size > m_bufferSize || heads + 2 * size > m_bufferSize) {
        if (heads < m_halfSize) {
            m = std::min(size, (m_bufferSize - heads) / 2);
        } else {
            m = std::min(size, m_halfSize / 2);
        }
    }
    m_maxBlock = m;
    m_bufferB = m_bufferA + m;
    m_spareHead = m_bufferA + 2 * m;
    m_poolNext = m_spareHead + head;
}

uint8_t* ContentComparer::takeHeadSlot()
{
    if (!m_buffer || m_poolNext == nullptr) {
        return nullptr;
    }
    const uint64_t used = static_cast<uint64_t>(m_poolNext - m_bufferA);
    if (used + m_headSize > m_bufferSize) {
        return nullptr;
    }
    uint8_t* slot = m_poolNext;
    m_poolNext += m_headSize;
    return slot;
}

DiskId ContentComparer::diskIdentity(const FileEntry& entry, int handle)
{
    struct stat st
    {
    };
    const bool known =
        handle >= 0 ? ::fstat(handle, &st) == 0 : ::stat(entry.path.c_str(), &st) == 0;
    if (!known) {
        return {};
    }
    const uint64_t volume = static_cast<uint64_t>(st.st_dev);
    if (const DiskId* cached = m_volumeCache.find(volume)) {
        return *cached;
    }
    const DiskId answer = diskOfVolume(volume);
    m_volumeCache.add(volume, answer);
    return answer;
}

bool ContentComparer::usableHead(const uint8_t* head, const uint8_t* const* owner) const
{
    if (head == nullptr || !m_buffer || m_headSize == 0) {
        return false;
    }
    // spareHead is refilled for every new first input, so a pointer to it left in another
    // entry no longer shows that entry's head.
    const auto p = reinterpret_cast<uintptr_t>(head);
    const auto spare = reinterpret_cast<uintptr_t>(m_spareHead);
    if (p == spare) {
        return m_spareOwner == owner;
    }
    const auto next = reinterpret_cast<uintptr_t>(m_poolNext);
    return p > spare && p + m_headSize <= next && (p - spare) % m_headSize == 0;
}

void ContentComparer::publishProgress()
{
    if (m_host) {
        m_host->publishProgress();
    }
}

void ContentComparer::logLine(const std::string& text)
{
    if (m_host) {
        m_host->log(text);
    }
}

ContentComparer::CompareOutcome
ContentComparer::readFailed(const uint8_t*& cache, const FileEntry& entry, CompareOutcome outcome)
{
    if (m_spareOwner == &cache) {
        m_spareOwner = nullptr;
    }
    cache = nullptr;
    logLine(messageText(MessageId::kReadFailed, entry.path));
    return outcome;
}

ContentComparer::CompareOutcome ContentComparer::compareReaders(const ReaderPair& pair)
{
    ByteReader* reader1 = pair.first.reader;
    const uint8_t*& cache1 = pair.first.cache;
    const FileEntry& entry1 = pair.first.entry;
    ByteReader* reader2 = pair.second.reader;
    const uint8_t*& cache2 = pair.second.cache;
    const FileEntry& entry2 = pair.second.entry;
    const uint64_t size = pair.size;
    const bool useSpare = pair.useSpare;
    const uint64_t head = headSizeOf(size);
    // Without a buffer laid out for this size there is nowhere to read to.
    if (!m_buffer || head > m_headSize || m_maxBlock < head) {
        return CompareOutcome::Different;
    }

    const int h1 = reader1 ? reader1->handle() : -1;
    const int h2 = reader2 ? reader2->handle() : -1;
    // Reading both at once pays only past the head, and never on one volume (the scan's
    // device numbers say so without asking the system).
    bool parallel = pair.allowParallel && h1 != -1 && h2 != -1 && size > head;
    if (parallel && !m_forceParallelReads && entry1.device != 0 && entry1.device == entry2.device) {
        parallel = false;
    }
    if (parallel && !m_forceParallelReads) {
        parallel = !sameDisk(diskIdentity(entry1, h1), diskIdentity(entry2, h2));
    }

    ComparingActivity activity(m_activity);
    m_blockSize = head;
    m_bytesCompared = 0;
    publishProgress();

    // Heads: cached ones are used as they are, the others are read once.
    const uint8_t* head1 = usableHead(cache1, &cache1) ? cache1 : nullptr;
    if (head1 == nullptr) {
        uint8_t* slot = useSpare ? m_spareHead : takeHeadSlot();
        if (useSpare) {
            m_spareOwner = nullptr; // overwritten now
        }
        uint8_t* target = slot ? slot : m_bufferA;
        cache1 = slot;
        uint32_t got = 0;
        if (!reader1 || !reader1->seek(0)
            || !readFull(*reader1, target, static_cast<uint32_t>(head), got)) {
            return readFailed(cache1, entry1, CompareOutcome::FirstUnreadable);
        }
        if (got < head) { // shorter than its size: not what was scanned
            cache1 = nullptr;
            return CompareOutcome::Different;
        }
        if (useSpare) {
            m_spareOwner = &cache1;
        }
        head1 = target;
    }
    const uint8_t* head2 = usableHead(cache2, &cache2) ? cache2 : nullptr;
    if (head2 == nullptr) {
        uint8_t* slot = takeHeadSlot();
        uint8_t* target = slot ? slot : m_bufferB;
        cache2 = slot;
        uint32_t got = 0;
        if (!reader2 || !reader2->seek(0)
            || !readFull(*reader2, target, static_cast<uint32_t>(head), got)) {
            return readFailed(cache2, entry2, CompareOutcome::SecondUnreadable);
        }
        if (got < head) {
            cache2 = nullptr;
            return CompareOutcome::Different;
        }
        head2 = target;
    }
    if (std::memcmp(head1, head2, static_cast<size_t>(head)) != 0) {
        return CompareOutcome::Different;
    }
    uint64_t done = head;
    m_bytesCompared = done;
    if (done == size) {
        return CompareOutcome::Identical;
    }

    if (!reader1 || !reader1->seek(head)) {
        return readFailed(cache1, entry1, CompareOutcome::FirstUnreadable);
    }
    if (!reader2 || !reader2->seek(head)) {
        return readFailed(cache2, entry2, CompareOutcome::SecondUnreadable);
    }
    while (true) {
        const uint32_t want = static_cast<uint32_t>(std::min(m_blockSize, size - done));
        uint32_t got1 = 0;
        uint32_t got2 = 0;
        if (parallel) {
            int32_t threadGot = 0;
            bool busy = false;
            std::unique_ptr<BlockReadThread> thread =
                BlockReadThread::startRead(h1, m_bufferA, want, threadGot, busy);
            if (!readFull(*reader2, m_bufferB, want, got2)) {
                thread.reset();
                return readFailed(cache2, entry2, CompareOutcome::SecondUnreadable);
            }
            const bool ok = thread->waitFor();
            thread.reset();
            if (!ok || threadGot < 0) {
                return readFailed(cache1, entry1, CompareOutcome::FirstUnreadable);
            }
            got1 = static_cast<uint32_t>(threadGot);
            if (got1 > 0 && got1 < want) { // a short read: fetch the rest here
                uint32_t more = 0;
                if (!readFull(*reader1, m_bufferA + got1, want - got1, more)) {
                    return readFailed(cache1, entry1, CompareOutcome::FirstUnreadable);
                }
                got1 += more;
            }
        } else {
            if (!readFull(*reader1, m_bufferA, want, got1)) {
                return readFailed(cache1, entry1, CompareOutcome::FirstUnreadable);
            }
            if (!readFull(*reader2, m_bufferB, want, got2)) {
                return readFailed(cache2, entry2, CompareOutcome::SecondUnreadable);
            }
        }
        if (got2 == 0 || got1 != got2 || std::memcmp(m_bufferA, m_bufferB, got1) != 0
            || m_stop->requested()) {
            return CompareOutcome::Different;
        }
        done += got1;
        m_bytesCompared = done;
        publishProgress();
        if (m_blockSize < m_maxBlock) {
            m_blockSize = std::min(4 * m_blockSize, m_maxBlock);
        }
        if (done >= size) {
            return CompareOutcome::Identical;
        }
    }
}

std::string ContentComparer::leftOutLine(const FileEntry& entry)
{
    return entry.leftOut == kLeftChanged ? programTextOf(ProgramText::LeftOutChanged, entry.path)
                                         : messageText(MessageId::kReadFailed, entry.path);
}

void ContentComparer::leavePairing(FileEntry& entry, int8_t reason, bool report)
{
    if (m_spareOwner == &entry.headCache) {
        m_spareOwner = nullptr;
    }
    const bool first = entry.leftOut == 0;
    markLeftOut(entry, reason);
    if (first && report) {
        logLine(leftOutLine(entry));
    }
}

void ContentComparer::markLeftOut(FileEntry& entry, int8_t reason)
{
    entry.active = false;
    entry.headCache = nullptr;
    if (entry.leftOut == 0) {
        entry.leftOut = reason;
    }
}

int8_t ContentComparer::openFailureReason(int error)
{
    // open() refuses a path that became a folder, a link or anything but a regular file: the
    // path no longer names the file scanned.
    return error == EISDIR || error == EINVAL || error == ELOOP ? kLeftChanged : kLeftUnreadable;
}

bool ContentComparer::openAsScanned(FileReader& reader, FileEntry& entry, uint64_t size)
{
    if (!m_record.openFile(reader, entry)) {
        leavePairing(entry, openFailureReason(errno), true);
        return false;
    }
    if (!m_record.openedAsScanned(reader, entry, size)) {
        leavePairing(entry, kLeftChanged, true);
        return false;
    }
    return true;
}

bool ContentComparer::cachedAsScanned(FileEntry& entry, uint64_t size)
{
    const Result<FileIdentity> id = m_record.currentIdentity(entry);
    if (!id) {
        leavePairing(entry, openFailureReason(id.error().code), true);
        return false;
    }
    if (!m_record.unchangedSinceScan(entry, *id, size)) {
        leavePairing(entry, kLeftChanged, true);
        return false;
    }
    return true;
}

bool ContentComparer::stillAsOpened(const FileReader& reader, FileEntry& entry, uint64_t size)
{
    const Result<FileIdentity> id = fileIdentity(reader.handle());
    if (id && m_record.unchangedSinceScan(entry, *id, size)) {
        return true;
    }
    leavePairing(entry, kLeftChanged, true);
    return false;
}

bool ContentComparer::emptyAsScanned(FileEntry& entry)
{
    if (m_record.stillAsScanned(entry, 0)) {
        return true;
    }
    leavePairing(entry, pathIdentity(entry.path) ? kLeftChanged : kLeftUnreadable, true);
    return false;
}

bool ContentComparer::comparePlainFiles(FileEntry& entry1, FileEntry& entry2, uint64_t size)
{
    if (entry1.leftOut != 0 || entry2.leftOut != 0) {
        return false;
    }
    if (size == 0) {
        return emptyAsScanned(entry1) && emptyAsScanned(entry2);
    }
    // A file whole in its cached head (read after the scan, from the file the scan saw) is not
    // opened. While its identity, status-change time included, is still the scanned one it has
    // not been written since, so the cached bytes are its bytes: a look at the file replaces
    // opening and reading it.
    const bool whole = headSizeOf(size) == size && size <= m_headSize;
    const bool cached1 = whole && usableHead(entry1.headCache, &entry1.headCache);
    const bool cached2 = whole && usableHead(entry2.headCache, &entry2.headCache);
    FileReader r1;
    if (cached1 ? !cachedAsScanned(entry1, size) : !openAsScanned(r1, entry1, size)) {
        return false;
    }
    FileReader r2;
    if (cached2 ? !cachedAsScanned(entry2, size) : !openAsScanned(r2, entry2, size)) {
        return false;
    }
    if (!cached1) {
        hintSequential(r1, size);
    }
    if (!cached2) {
        hintSequential(r2, size);
    }
    const CompareOutcome outcome =
        compareReaders({.first = {cached1 ? nullptr : &r1, entry1.headCache, entry1},
                        .second = {cached2 ? nullptr : &r2, entry2.headCache, entry2},
                        .size = size,
                        .useSpare = true,
                        .allowParallel = true});
    if (outcome == CompareOutcome::FirstUnreadable || outcome == CompareOutcome::SecondUnreadable) {
        // Logged by compareReaders.
        leavePairing(
            outcome == CompareOutcome::FirstUnreadable ? entry1 : entry2, kLeftUnreadable, false);
        return false;
    }
    const bool same = outcome == CompareOutcome::Identical;
    // Written to or cut short while it was read: not the file scanned, whatever was read.
    const bool unchanged1 = cached1 || stillAsOpened(r1, entry1, size);
    const bool unchanged2 = cached2 || stillAsOpened(r2, entry2, size);
    return same && unchanged1 && unchanged2;
}

bool ContentComparer::compareReaderWithFile(ByteReader* reader1,
                                            const uint8_t*& cache1,
                                            const FileEntry& entry1,
                                            FileEntry& entry2,
                                            uint64_t size)
{
    if (entry2.leftOut != 0) {
        return false;
    }
    if (size == 0) {
        return reader1 != nullptr && emptyAsScanned(entry2);
    }
    FileReader r2;
    if (!openAsScanned(r2, entry2, size)) {
        return false;
    }
    hintSequential(r2, size);
    const CompareOutcome outcome = compareReaders({.first = {reader1, cache1, entry1},
                                                   .second = {&r2, entry2.headCache, entry2},
                                                   .size = size,
                                                   .useSpare = true});
    if (outcome == CompareOutcome::SecondUnreadable) {
        leavePairing(entry2, kLeftUnreadable, false); // logged by compareReaders
        return false;
    }
    const bool same = outcome == CompareOutcome::Identical;
    const bool unchanged = stillAsOpened(r2, entry2, size);
    return same && unchanged;
}

} // namespace vesk
