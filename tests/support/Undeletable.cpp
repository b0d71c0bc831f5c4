/*
 * Makes a file fail to delete in one of two ways, chosen by the effective user. Ordinary users get
 * a read-only containing folder; root gets the immutable flag set through ioctl.
 */
#include "tests/support/Undeletable.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::test {

namespace {

// Sets or clears the immutable flag of a file.
bool setImmutable(const std::string& file, bool on)
{
    // O_NOFOLLOW makes opening a symlink fail, so the flag is only ever changed on the file
    // itself.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // SETFLAGS runs only after GETFLAGS succeeded, so the other flags are written back as they
    // were read.
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

} // namespace

bool makeUndeletable(const std::string& file, const std::string& folder)
{
    if (::geteuid() != 0) {
        return ::chmod(folder.c_str(), 0555) == 0;
    }
    return setImmutable(file, true);
}

void makeDeletable(const std::string& file, const std::string& folder)
{
    ::chmod(folder.c_str(), 0755);
    if (::geteuid() == 0) {
        setImmutable(file, false);
    }
}

} // namespace vesk::test
