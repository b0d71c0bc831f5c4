#pragma once

// Byte comparison of the inputs of one size group: the compare buffer with its pool of cached
// heads, the comparison of two readers, and of plain files checked against the ScanRecord
// before and after they are read. A plain file that cannot be read or is no longer the file
// scanned leaves the pairing here (FileEntry::leftOut). Reports to the user only through its
// host (log lines and progress).

#include "base/StopToken.h"
#include "files/DiskIdentity.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace vesk {

class ByteReader;
class FileReader;
class IVeskHost;
class ScanRecord;
struct FileEntry;

class ContentComparer
{
public:
    // Checks files against `record`, which must outlive it.
    explicit ContentComparer(const ScanRecord& record)
        : m_record(record)
    {}
    ContentComparer(const ContentComparer&) = delete;
    ContentComparer& operator=(const ContentComparer&) = delete;

    // Where log lines and progress go; none by default.
    void setHost(IVeskHost* host) { m_host = host; }
    // The stop token read between blocks; must outlive the comparer.
    void setStopToken(const StopToken& token) { m_stop = &token; }

    // 1 while an archive member is extracted (set by its extractor), 2 while a comparison runs,
    // 0 otherwise. Read by the progress of any thread.
    int32_t activity() const { return m_activity.load(); }
    void setActivity(int32_t activity) { m_activity = activity; }
    // Bytes of the comparison in progress compared so far. Read by the progress of any thread.
    uint64_t bytesCompared() const { return m_bytesCompared.load(); }

    // The compare buffer is laid out anew for each size group as bufferA (blocks of the first
    // input, maxBlock bytes), bufferB (blocks of the second input, maxBlock bytes), spareHead
    // (the first block of the current first input, one head) and the pool of cached heads up to
    // the end. A head is the first min(size, 2048) bytes. Entries' headCache pointers point
    // into it and stay valid only for the group they were taken in.
    uint64_t bufferSize() const { return m_bufferSize; }
    uint64_t halfSize() const { return m_halfSize; }
    uint8_t* bufferA() const { return m_bufferA; } // the buffer start; null without a buffer
    uint8_t* bufferB() const { return m_bufferB; }
    uint8_t* spareHead() const { return m_spareHead; }
    uint8_t* poolNext() const { return m_poolNext; }   // next free byte of the head pool
    uint64_t blockSize() const { return m_blockSize; } // read size of the comparison in progress
    uint64_t maxBlock() const { return m_maxBlock; }   // ceiling of blockSize for the group
    // Disk identities of the volumes met so far; never emptied.
    const VolumeIdentityCache& volumeCache() const { return m_volumeCache; }
    // For tests: read both inputs at once whenever the readers allow it, whatever their disks.
    void setForceParallelReads(bool force) { m_forceParallelReads = force; }

    // Allocates the compare buffer of `bytes` (kept when it already has that size); 0 frees it.
    // False when the memory cannot be had or `bytes` is too small for the layout (below
    // kMinBufferSize); the buffer is then gone and bufferSize() is 0.
    static constexpr uint64_t kMinBufferSize = 8192;
    bool allocateBuffer(uint64_t bytes);
    void releaseBuffer();
    // Lays the buffer out for a size group whose callers expect to keep `count` heads (the spare
    // head included; fewer than 1 counts as 1) and empties the head pool.
    void prepareGroup(uint64_t size, int64_t count);
    // The next free head slot of the pool, or nullptr when the pool is full.
    uint8_t* takeHeadSlot();
    // The disk holding the entry's file: asked of `handle` when it is an open descriptor, else
    // of the entry's path. Remembered per volume in volumeCache().
    DiskId diskIdentity(const FileEntry& entry, int handle);

    // One input of compareReaders: its reader, the headCache field its head goes by, and its
    // entry (for the disk and the log line).
    struct CompareInput
    {
        ByteReader* reader;
        const uint8_t*& cache;
        const FileEntry& entry;
    };
    struct ReaderPair
    {
        CompareInput first;
        CompareInput second;
        uint64_t size = 0;
        bool useSpare = false;      // the first input's head goes to spareHead, not the pool
        bool allowParallel = false; // both inputs are read at once when on different disks
    };
    enum class CompareOutcome
    {
        Identical,
        Different, // or stopped by the stop token, or no buffer laid out for the size
        FirstUnreadable,
        SecondUnreadable
    };
    // Compares `size` bytes of two readers from their starts. A set cache is used instead of
    // reading the head, a null one receives the head slot read into (spareHead for the first
    // input with `useSpare`, else a pool slot when one is left). A read failure logs "Failed to
    // read" with that entry's path and clears its cache. activity() is 2 during the call,
    // bytesCompared() and the host's progress follow each block.
    CompareOutcome compareReaders(const ReaderPair& pair);
    // Reasons for FileEntry::leftOut: a plain file whose reading failed leaves the pairing
    // (active cleared) and is reported once, instead of being tried again against every other
    // file of its group.
    static constexpr int8_t kLeftUnreadable = 1; // could not be opened or read, or is gone
    static constexpr int8_t kLeftChanged = 2;    // no longer the file scanned
    // The log line that reports an entry with leftOut set.
    static std::string leftOutLine(const FileEntry& entry);

    // Whether two plain files of `size` bytes are identical. A file that no longer is the one
    // scanned (device, inode, size or modification time changed, before or during the
    // comparison) is never identical. A file that cannot be read or has changed leaves the
    // pairing (leftOut) and is logged; an entry that has left is not read again (false).
    bool comparePlainFiles(FileEntry& entry1, FileEntry& entry2, uint64_t size);
    // An open reader (a source member) against the plain file of entry2, read one after the
    // other; entry2 is checked and leaves the pairing as in comparePlainFiles.
    bool compareReaderWithFile(ByteReader* reader1,
                               const uint8_t*& cache1,
                               const FileEntry& entry1,
                               FileEntry& entry2,
                               uint64_t size);

    // The head size of the group laid out by prepareGroup (0 before any).
    uint64_t headSize() const { return m_headSize; }

    // Whether a headCache value may be used: a slot of the current pool, or spareHead for the
    // cache field it was read for.
    bool usableHead(const uint8_t* head, const uint8_t* const* owner) const;
    // Takes the entry out of the pairing for `reason`, with its log line when `report`.
    void leavePairing(FileEntry& entry, int8_t reason, bool report);
    // The entry's part of that: active cleared, no cached head, the first reason kept.
    static void markLeftOut(FileEntry& entry, int8_t reason);
    // Opens the plain file of the entry for a comparison: false, with the entry out of the
    // pairing and logged, when it cannot be opened or is not the file scanned.
    bool openAsScanned(FileReader& reader, FileEntry& entry, uint64_t size);
    // After reading through `reader`: true while its file is still as scanned; otherwise the
    // entry leaves the pairing as changed and is logged.
    bool stillAsOpened(const FileReader& reader, FileEntry& entry, uint64_t size);
    // For a file compared from its cached head: true while the file (looked at, not opened) is
    // still as scanned; otherwise the entry leaves the pairing, as after a failed open, and is
    // logged.
    bool cachedAsScanned(FileEntry& entry, uint64_t size);
    // Why opening the entry's path failed with `error`: it changed, or it could not be read.
    static int8_t openFailureReason(int error);

private:
    // Forgets the input's cache and logs the failure; returns `outcome`.
    CompareOutcome
    readFailed(const uint8_t*& cache, const FileEntry& entry, CompareOutcome outcome);
    // For a file of 0 bytes, which is never opened: whether it is still as scanned; otherwise
    // it leaves the pairing and is logged.
    bool emptyAsScanned(FileEntry& entry);
    void publishProgress();
    void logLine(const std::string& text);

    const ScanRecord& m_record;
    IVeskHost* m_host = nullptr;
    StopToken m_ownStop;
    const StopToken* m_stop = &m_ownStop;
    std::unique_ptr<uint8_t[]> m_buffer;
    std::atomic<int32_t> m_activity{0};
    std::atomic<uint64_t> m_bytesCompared{0};
    uint64_t m_bufferSize = 0;
    uint64_t m_halfSize = 0;
    uint8_t* m_bufferA = nullptr;
    uint8_t* m_bufferB = nullptr;
    uint8_t* m_spareHead = nullptr;
    uint8_t* m_poolNext = nullptr;
    uint64_t m_blockSize = 0;
    uint64_t m_maxBlock = 0;
    VolumeIdentityCache m_volumeCache;
    bool m_forceParallelReads = false;
    uint64_t m_headSize = 0;                      // head size of the prepared group
    const uint8_t* const* m_spareOwner = nullptr; // cache field whose head is in m_spareHead
};

} // namespace vesk
