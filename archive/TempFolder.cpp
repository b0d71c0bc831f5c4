#include "archive/TempFolder.h"

#include "archive/IArchiveBackend.h"
#include "model/IVeskHost.h"
#include "text/MessageIds.h"
#include "text/Messages.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vesk {

namespace {

// Folders nested deeper than this are left alone by the removal (nothing of ours nests deeper).
constexpr int kMaxRemoveDepth = 64;
// Attempts at finding an unused name before giving up.
constexpr int kMaxNameAttempts = 1000;

std::string hexNumber(uint32_t n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", n);
    return text;
}

// Six letters or digits, as mkdtemp picks them.
std::string randomSuffix()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        static uint32_t fallback = static_cast<uint32_t>(::getpid());
        for (unsigned char& b : bytes) {
            fallback = fallback * 1103515245u + 12345u;
            b = static_cast<unsigned char>(fallback >> 16);
        }
    }
    std::string suffix;
    for (unsigned char b : bytes) {
        suffix += kChars[b % (sizeof kChars - 1)];
    }
    return suffix;
}

// Opens a folder below `dirFd` without following a symbolic link.
UniqueFd openFolderAt(int dirFd, const char* name)
{
    return UniqueFd(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Removes everything inside the open folder; entries that cannot be removed stay.
void removeContents(int dirFd, int depth)
{
    UniqueFd listFd = openFolderAt(dirFd, ".");
    if (!listFd.valid()) {
        return;
    }
    DIR* dir = ::fdopendir(listFd.get());
    if (!dir) {
        return;
    }
    listFd.release(); // closedir closes it
    std::vector<std::string> names;
    while (const dirent* ent = ::readdir(dir)) {
        const std::string name = ent->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);

    for (const std::string& name : names) {
        struct stat st;
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            // Read-only files go too: removing an entry needs only the folder's permission.
            ::unlinkat(dirFd, name.c_str(), 0);
            continue;
        }
        if (depth >= kMaxRemoveDepth) {
            continue;
        }
        UniqueFd sub = openFolderAt(dirFd, name.c_str());
        if (!sub.valid()) {
            // An unreadable folder of ours: make it ours to empty again.
            ::fchmodat(dirFd, name.c_str(), 0700, 0);
            sub = openFolderAt(dirFd, name.c_str());
        }
        if (sub.valid()) {
            ::fchmod(sub.get(), 0700);
            removeContents(sub.get(), depth + 1);
        }
        ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
    }
}

// Whether a name in the parent has the form of a private folder: "<pid>-XXXXXX".
bool isPrivateFolderName(const std::string& name)
{
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string::npos || name.size() - dash - 1 != 6) {
        return false;
    }
    for (size_t i = 0; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
    }
    return name.find('/') == std::string::npos;
}

// Opens the per-user parent, making it when `create` is set. Refused unless it is a folder
// owned by this user; a parent others may enter is closed to them first.
UniqueFd openParent(bool create)
{
    std::string parent = TempFolder::parentPath();
    parent.pop_back(); // without its trailing "/", so that O_NOFOLLOW holds for it
    if (create && ::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    UniqueFd fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        return {};
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        return {};
    }
    if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) {
        return {};
    }
    return fd;
}

// Removes, below the locked parent, each private folder whose lock is free.
void removeAbandonedIn(int parentFd)
{
    UniqueFd listFd = openFolderAt(parentFd, ".");
    DIR* dir = listFd.valid() ? ::fdopendir(listFd.get()) : nullptr;
    if (!dir) {
        return;
    }
    listFd.release();
    std::vector<std::string> names;
    while (const dirent* ent = ::readdir(dir)) {
        if (isPrivateFolderName(ent->d_name)) {
            names.emplace_back(ent->d_name);
        }
    }
    ::closedir(dir);

    for (const std::string& name : names) {
        struct stat st;
        if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)
            || st.st_uid != ::geteuid()) {
            continue;
        }
        UniqueFd folder = openFolderAt(parentFd, name.c_str());
        // A live process holds its folder's lock (this one's too: a second open description
        // conflicts with the first).
        if (!folder.valid() || ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        removeContents(folder.get(), 0);
        ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
    }
}

} // namespace

TempFolder::~TempFolder()
{
    MutexLock lock(m_mutex);
    if (m_dirFd.valid()) {
        removeContents(m_dirFd.get(), 0);
        ::unlinkat(m_parentFd.get(), m_name.c_str(), AT_REMOVEDIR);
    }
}

TempFolder& TempFolder::instance()
{
    static TempFolder folder;
    return folder;
}

std::string TempFolder::parentPath()
{
    std::string base = "/tmp";
    const char* tmp = std::getenv("TMPDIR");
    // A relative TMPDIR would move with the working folder; it is not used.
    if (tmp && tmp[0] == '/') {
        base = tmp;
    }
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    if (base != "/") {
        base += '/';
    }
    return base + "vesk-" + std::to_string(::geteuid()) + "/";
}

bool TempFolder::ensureFolder()
{
    if (m_dirFd.valid()) {
        return true;
    }
    UniqueFd parentFd = openParent(true);
    if (!parentFd.valid()) {
        return false;
    }
    // The parent's lock keeps a clean-up in another process from taking the new folder for an
    // abandoned one before it is locked.
    if (::flock(parentFd.get(), LOCK_EX) != 0) {
        return false;
    }
    removeAbandonedIn(parentFd.get());
    // As mkdtemp does, but below the checked parent's descriptor rather than its path.
    std::string name;
    UniqueFd dirFd;
    for (int attempt = 0; attempt < kMaxNameAttempts && !dirFd.valid(); ++attempt) {
        name = std::to_string(::getpid()) + "-" + randomSuffix();
        if (::mkdirat(parentFd.get(), name.c_str(), 0700) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            break;
        }
        dirFd = openFolderAt(parentFd.get(), name.c_str());
        if (dirFd.valid() && ::flock(dirFd.get(), LOCK_EX | LOCK_NB) != 0) {
            dirFd.reset();
        }
        if (!dirFd.valid()) {
            ::unlinkat(parentFd.get(), name.c_str(), AT_REMOVEDIR);
            break;
        }
    }
    ::flock(parentFd.get(), LOCK_UN);
    if (!dirFd.valid()) {
        return false;
    }
    m_parentFd = std::move(parentFd);
    m_dirFd = std::move(dirFd);
    m_name = name;
    m_path = parentPath() + name + "/";
    return true;
}

std::string TempFolder::path()
{
    MutexLock lock(m_mutex);
    return ensureFolder() ? m_path : std::string();
}

Result<TempFile> TempFolder::createFile()
{
    MutexLock lock(m_mutex);
    if (!ensureFolder()) {
        return Error{EACCES, parentPath()};
    }
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        std::string name = "vsk" + hexNumber(++m_counter) + ".tmp";
        const int fd = ::openat(
            m_dirFd.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            return TempFile{UniqueFd(fd), std::move(name)};
        }
        if (errno != EEXIST) {
            return errnoError(m_path + name);
        }
    }
    return Error{EEXIST, m_path};
}

Result<UniqueFd> TempFolder::reopenFile(const std::string& name)
{
    MutexLock lock(m_mutex);
    if (!m_dirFd.valid()) {
        return Error{ENOENT, name};
    }
    const int fd = ::openat(m_dirFd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errnoError(m_path + name);
    }
    return UniqueFd(fd);
}

void TempFolder::removeFile(const std::string& name)
{
    MutexLock lock(m_mutex);
    if (m_dirFd.valid() && !name.empty()) {
        ::unlinkat(m_dirFd.get(), name.c_str(), 0);
    }
}

Result<std::string> TempFolder::createWorkFolder(int index)
{
    MutexLock lock(m_mutex);
    if (!ensureFolder()) {
        return Error{EACCES, parentPath()};
    }
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        const std::string name = "vs" + std::to_string(index) + hexNumber(++m_counter) + ".tmp";
        if (::mkdirat(m_dirFd.get(), name.c_str(), 0700) == 0) {
            return m_path + name + "/";
        }
        if (errno != EEXIST) {
            return errnoError(m_path + name);
        }
    }
    return Error{EEXIST, m_path};
}

void TempFolder::clear()
{
    {
        MutexLock lock(m_mutex);
        if (m_dirFd.valid()) {
            removeContents(m_dirFd.get(), 0);
            ::unlinkat(m_parentFd.get(), m_name.c_str(), AT_REMOVEDIR);
            m_dirFd.reset(); // frees the lock
            m_parentFd.reset();
            m_name.clear();
            m_path.clear();
        }
    }
    removeAbandoned();
}

void TempFolder::removeAbandoned()
{
    MutexLock lock(m_mutex);
    UniqueFd parentFd = openParent(false);
    if (parentFd.valid() && ::flock(parentFd.get(), LOCK_EX) == 0) {
        removeAbandonedIn(parentFd.get());
        ::flock(parentFd.get(), LOCK_UN);
    }
}

std::string tempFolderPath()
{
    return TempFolder::instance().path();
}

bool prepareWorkFolders(std::array<std::string, 2>& workFolder, IVeskHost* host)
{
    workFolder = {};
    for (int index = 0; index < 2; ++index) {
        Result<std::string> folder = TempFolder::instance().createWorkFolder(index);
        if (!folder) {
            if (host) {
                host->showError(messageText(MessageId::kWorkFolderFailed));
            }
            return false;
        }
        workFolder[static_cast<size_t>(index)] = std::move(*folder);
    }
    return true;
}

void cleanUpTemporaryFiles()
{
    archiveBackend().clearAllCaches();
    TempFolder::instance().clear();
}

} // namespace vesk
