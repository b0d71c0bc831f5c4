// The readers of the CRC-32s that zip, RAR4, RAR5 and 7z archives record in their headers, on
// one input taken as an archive of each kind. They read through a descriptor, so the input is
// put into a memory file.

#include "archive/ArchiveCrcs.h"
#include "model/FileEntry.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

int memoryFile()
{
    static const int fd = [] {
        const int made = ::memfd_create("vesk-fuzz-archive", MFD_CLOEXEC);
        if (made < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        return made;
    }();
    return fd;
}

void fill(int fd, const uint8_t* data, size_t size)
{
    if (::ftruncate(fd, 0) != 0) {
        std::perror("ftruncate");
        std::abort();
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) {
            std::perror("pwrite");
            std::abort();
        }
        done += static_cast<size_t>(n);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = memoryFile();
    fill(fd, data, size);
    for (const int kind : {vesk::kArchiveZip, vesk::kArchiveRar, vesk::kArchive7z}) {
        const vesk::MemberCrcs crcs = vesk::readMemberCrcs(kind, fd);
        // Looked up once, so that a table built from damaged headers is also read.
        (void)crcs.find("a", 0);
    }
    return 0;
}
