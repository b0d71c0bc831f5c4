#pragma once

// Reading folders for the scan, on the scanning thread or ahead of it on a helper thread.
//
// Listing a folder is the system's part of a scan: open it, read its names, sort them, and
// look up every file the side's masks let through. It touches no file list, log or handle
// registry, so a helper thread can list the folders the walk will reach later while the walk
// adds the folder it is on. The walk still takes every folder in its own order and makes every
// decision (size range, path length, archives, log lines) itself, so the lists come out the
// same with or without the helper.
//
// The walk hands the helper the subfolders it will visit after the next one (publish); when it
// reaches a folder it takes its listing (take): ready, or else listed by the walk itself. The
// helper lists the most recently handed folder first, the one the depth-first walk will reach
// soonest, and stops when kAhead listings (or kAheadItems names) are waiting, so the open folders
// and the names held stay bounded. A walk that finds its folder still being listed lists the next
// one meanwhile, or when there is none its own again: it never waits for the helper, which on a
// busy machine may not be running at all.

#include "base/StopToken.h"
#include "base/UniqueFd.h"
#include "files/ScanSettings.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesk {

struct FolderListing
{
    struct Item
    {
        uint32_t offset = 0; // name in names
        uint32_t length = 0;
        bool isFolder = false;
        bool typeUnknown = false; // the folder did not say: looked up to tell
        // Files only: the regular file as looked up.
        uint64_t size = 0;
        int64_t modifiedSeconds = 0;
        int64_t modifiedNanoseconds = 0;
        uint64_t device = 0;
        uint64_t inode = 0;
        uint64_t changed = 0; // status-change time (statusChangeTime)
    };
    // errno of opening or reading the folder; 0 when it was listed.
    int error = 0;
    // The path given to open (the folder's path without a trailing "/" below the root).
    std::string openPath;
    // A descriptor of the folder, kept for its files and subfolders when asked for.
    UniqueFd handle;
    // The names, each followed by a NUL, and the items in byte-wise name order: subfolders
    // (when subfolders are searched) and the regular files that pass the masks.
    std::string names;
    std::vector<Item> items;
};

// Lists one folder. parentHandle, when not -1, is a descriptor of the folder holding it, which
// opens it by its last name; the root (isRoot) is entered through a symbolic link, no other
// folder is. keepHandle asks for FolderListing::handle. Stops between names when asked to.
FolderListing listFolder(const ScanSettings& scan,
                         const std::string& path,
                         bool isRoot,
                         int parentHandle,
                         bool keepHandle,
                         const StopToken& stop);

class FolderLister
{
public:
    struct Job;
    using JobRef = std::shared_ptr<Job>;

    // Starts the helper thread. The settings are copied; stop is read by the helper.
    FolderLister(const ScanSettings& scan, bool keepHandles, const StopToken& stop);
    // Stops and joins the helper; listings never taken are dropped (their folders closed).
    ~FolderLister();
    FolderLister(const FolderLister&) = delete;
    FolderLister& operator=(const FolderLister&) = delete;

    // Hands a folder to the helper. parentHandle must stay open until the lister goes.
    JobRef publish(const std::string& path, int parentHandle);
    // The listing of a published folder, listed by the helper or now by the caller.
    FolderListing take(const JobRef& job);

    // How many listings the helper has done that wait for the walk.
    size_t ready() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_waiting;
    }
    // How many folders the helper has listed for the walk so far.
    size_t listedAhead() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_listedAhead;
    }

    // Listings that may wait for the walk at once, and the names they may hold together (a
    // few folders of a hundred thousand files each would otherwise wait as a copy of the tree).
    static constexpr size_t kAhead = 64;
    static constexpr size_t kAheadItems = 256 * 1024;

private:
    void helperLoop();
    // Whether one more listing may wait for the walk.
    bool roomToWait() const { return m_waiting < kAhead && m_waitingItems < kAheadItems; }
    // The newest published job nobody has started, taken off the stack; null when none.
    JobRef nextPublished();
    // Lists a job (lock held on entry and on return, released while listing) and marks it done.
    void listOne(const JobRef& job, std::unique_lock<std::mutex>& lock, bool byHelper);

    const ScanSettings m_scan;
    const bool m_keepHandles;
    const StopToken& m_stop;
    mutable std::mutex m_lock;
    std::condition_variable m_work; // the helper waits for a job or for room
    std::vector<JobRef> m_stack;    // published and not yet started, newest last
    size_t m_waiting = 0;           // listings done and not yet taken
    size_t m_waitingItems = 0;      // the items they hold
    size_t m_listedAhead = 0;       // listings the walk took from the helper thread
    bool m_finished = false;
    std::thread m_thread;
};

} // namespace vesk
