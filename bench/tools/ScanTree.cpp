// Scans a folder tree the way a run scans one side (subfolders on, every size taken, files
// opened through their folders' handles) and prints the entry count, the number of size
// groups, the scan time and the memory the list costs per entry beyond the bytes of its paths.
// With --helper a helper thread lists subfolders ahead, as a run does on a machine with more
// than one processor.

#include "files/FileWorker.h"
#include "model/FileList.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Resident set size in bytes, from /proc/self/statm.
long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

} // namespace

int main(int argc, char** argv)
{
    const bool helper = argc == 3 && std::string(argv[2]) == "--helper";
    if (argc != 2 && !helper) {
        std::fprintf(stderr, "usage: %s FOLDER [--helper]\n", argv[0]);
        return 2;
    }
    std::string root = argv[1];
    if (root.back() != '/') {
        root += '/';
    }
    // As vesk does at its start.
    vesk::FolderHandles::raiseDescriptorLimit();
    vesk::FolderHandles::reserveDescriptors();
    vesk::FileWorker worker;
    worker.setScanSettings(vesk::ScanSettings{.searchAttributes = 0x31 | 0x02,
                                              .sizeMin = 0,
                                              .sizeMax = ~0ull,
                                              .includeSubfolders = true});
    worker.record().setFolderHandles(&worker.folderHandles());
    worker.setScanHelper(helper ? vesk::FileWorker::ScanHelper::WhenWorthIt
                                : vesk::FileWorker::ScanHelper::Never);
    vesk::FileList list;

    const long before = residentBytes();
    const auto start = std::chrono::steady_clock::now();
    worker.scanFolders({root}, list);
    // Walking the groups once puts them in key order, as the first pairing walk does.
    size_t groups = 0;
    for ([[maybe_unused]] const vesk::SizeGroup& group : list.groupsBySize()) {
        ++groups;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long after = residentBytes();

    uint64_t pathBytes = 0;
    for (const vesk::FileEntry& e : list.activeEntries()) {
        pathBytes += e.path.size();
    }
    const double files = list.total() > 0 ? list.total() : 1;
    std::printf("folders_listed_ahead %zu\n", worker.foldersListedAhead());
    std::printf("files %d\ngroups %zu\nseconds %.3f\npath_bytes_per_file %.1f\n"
                "bytes_per_file_beyond_paths %.1f\n",
                list.total(),
                groups,
                seconds,
                static_cast<double>(pathBytes) / files,
                (static_cast<double>(after - before) - static_cast<double>(pathBytes)) / files);
    return 0;
}
