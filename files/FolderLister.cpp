#include "files/FolderLister.h"

#include "base/ByteReader.h"
#include "base/FolderHandles.h"
#include "model/Mask.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace vesk {

struct FolderLister::Job
{
    enum class State
    {
        Published, // waiting for the helper
        Listing,   // being listed by the helper (or by the walk while the helper has its folder)
        Done,      // listed, waiting for the walk
        Taken      // the walk has it (or lists it itself)
    };
    std::string path;
    int parentHandle = -1;
    State state = State::Published;
    bool byHelper = false; // listed by the helper thread, not by the walk meanwhile
    FolderListing listing;
};

namespace {

struct DirCloser
{
    void operator()(DIR* dir) const { closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

bool isHiddenName(std::string_view name)
{
    return !name.empty() && name.front() == '.';
}

} // namespace

FolderListing listFolder(const ScanSettings& scan,
                         const std::string& path,
                         bool isRoot,
                         int parentHandle,
                         bool keepHandle,
                         const StopToken& stop)
{
    FolderListing listing;
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW);
    listing.openPath = path;
    if (!isRoot && listing.openPath.size() > 1 && listing.openPath.back() == '/') {
        // A trailing "/" would make the kernel follow a link despite O_NOFOLLOW.
        listing.openPath.pop_back();
    }
    // A subfolder is opened through its parent's handle, so the kernel looks up one name
    // instead of the whole path; a path too long for the system's calls is still opened whole,
    // so it is refused (and reported) as such.
    const std::string& openPath = listing.openPath;
    const int fd = FolderHandles::openIn(parentHandle, openPath, openPath.rfind('/') + 1, flags);
    if (fd < 0) {
        listing.error = errno;
        return listing;
    }
    UniqueDir dir(fdopendir(fd));
    if (!dir) {
        listing.error = errno;
        ::close(fd);
        return listing;
    }

    // Read the whole folder first, then sort its names.
    std::string& names = listing.names;
    std::vector<FolderListing::Item>& items = listing.items;
    const bool wantHidden = (scan.searchAttributes & kAttrHidden) != 0;
    while (dirent* ent = readdir(dir.get())) {
        const std::string_view name(ent->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        if (!wantHidden && isHiddenName(name)) {
            continue;
        }
        const unsigned char type = ent->d_type;
        if (type != DT_REG && type != DT_DIR && type != DT_UNKNOWN) {
            continue; // links, FIFOs, sockets and devices
        }
        if (type == DT_DIR && !scan.includeSubfolders) {
            continue;
        }
        FolderListing::Item item;
        item.offset = static_cast<uint32_t>(names.size());
        item.length = static_cast<uint32_t>(name.size());
        item.isFolder = type == DT_DIR;
        item.typeUnknown = type == DT_UNKNOWN;
        items.push_back(item);
        names.append(name);
        names.push_back('\0'); // so each name is also a C string for fstatat
    }
    const std::string_view arena(names);
    std::sort(items.begin(), items.end(), [arena](const auto& a, const auto& b) {
        return arena.substr(a.offset, a.length) < arena.substr(b.offset, b.length);
    });

    // Look up each file the masks let through (and each entry of unknown type); drop what is
    // neither a folder nor a regular file.
    const int dirFd = dirfd(dir.get());
    size_t kept = 0;
    for (FolderListing::Item& item : items) {
        if (stop.requested()) {
            break;
        }
        const std::string_view name = arena.substr(item.offset, item.length);
        struct stat st;
        bool haveStat = false;
        if (item.typeUnknown) {
            if (fstatat(dirFd, name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            haveStat = true;
            item.isFolder = S_ISDIR(st.st_mode);
            if (item.isFolder ? !scan.includeSubfolders : !S_ISREG(st.st_mode)) {
                continue;
            }
        }
        if (!item.isFolder) {
            if (!matchMaskList(scan.includeMask, name) || matchMaskList(scan.excludeMask, name)) {
                continue;
            }
            if (!haveStat
                && (fstatat(dirFd, name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0
                    || !S_ISREG(st.st_mode))) {
                continue;
            }
            item.size = static_cast<uint64_t>(st.st_size);
            item.modifiedSeconds = st.st_mtim.tv_sec;
            item.modifiedNanoseconds = st.st_mtim.tv_nsec;
            item.device = st.st_dev;
            item.inode = st.st_ino;
            item.changed = statusChangeTime(st);
        }
        items[kept++] = item;
    }
    items.resize(kept);
    if (keepHandle) {
        listing.handle = UniqueFd(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    }
    return listing;
}

FolderLister::FolderLister(const ScanSettings& scan, bool keepHandles, const StopToken& stop)
    : m_scan(scan)
    , m_keepHandles(keepHandles)
    , m_stop(stop)
    , m_thread([this] { helperLoop(); })
{}

FolderLister::~FolderLister()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_finished = true;
    }
    m_work.notify_all();
    m_thread.join();
}

FolderLister::JobRef FolderLister::publish(const std::string& path, int parentHandle)
{
    auto job = std::make_shared<Job>();
    job->path = path;
    job->parentHandle = parentHandle;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stack.push_back(job);
    }
    m_work.notify_one();
    return job;
}

FolderListing FolderLister::take(const JobRef& job)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (job->state == Job::State::Published) {
        // Not started: the walk lists it now (the helper skips it when it comes to it).
        job->state = Job::State::Taken;
        lock.unlock();
        return listFolder(m_scan, job->path, false, job->parentHandle, m_keepHandles, m_stop);
    }
    // While the helper is on it, the walk lists the folder it will want next rather than wait;
    // when there is none (or no room for one more waiting listing), it lists this one itself
    // (the helper's listing is then dropped), so the walk never waits for a helper that the
    // system is not running.
    while (job->state == Job::State::Listing) {
        const JobRef other = roomToWait() ? nextPublished() : nullptr;
        if (!other) {
            job->state = Job::State::Taken;
            lock.unlock();
            return listFolder(m_scan, job->path, false, job->parentHandle, m_keepHandles, m_stop);
        }
        listOne(other, lock, false);
    }
    job->state = Job::State::Taken;
    --m_waiting;
    m_waitingItems -= job->listing.items.size();
    m_listedAhead += job->byHelper ? 1 : 0;
    FolderListing listing = std::move(job->listing);
    lock.unlock();
    m_work.notify_one();
    return listing;
}

FolderLister::JobRef FolderLister::nextPublished()
{
    while (!m_stack.empty()) {
        JobRef job = std::move(m_stack.back());
        m_stack.pop_back();
        if (job->state == Job::State::Published) {
            return job;
        }
    }
    return nullptr;
}

void FolderLister::listOne(const JobRef& job, std::unique_lock<std::mutex>& lock, bool byHelper)
{
    job->state = Job::State::Listing;
    job->byHelper = byHelper;
    lock.unlock();
    FolderListing listing =
        listFolder(m_scan, job->path, false, job->parentHandle, m_keepHandles, m_stop);
    lock.lock();
    if (job->state == Job::State::Taken) {
        return; // the walk listed it meanwhile; this listing goes (its folder closed)
    }
    job->listing = std::move(listing);
    job->state = Job::State::Done;
    ++m_waiting;
    m_waitingItems += job->listing.items.size();
}

void FolderLister::helperLoop()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (true) {
        m_work.wait(lock, [&] {
            return m_finished || m_stop.requested() || (!m_stack.empty() && roomToWait());
        });
        if (m_finished || m_stop.requested()) {
            return;
        }
        if (const JobRef job = nextPublished()) {
            listOne(job, lock, true);
        }
    }
}

} // namespace vesk
