#pragma once

// The program's own temporary folder. Members too large to hold in memory, unpacked tar streams
// and the work folders of a run live in one private folder per process:
//
//     <$TMPDIR, or /tmp>/vesk-<uid>/<pid>-XXXXXX/
//
// The per-user parent is made with mode 0700 and used only when it is a real folder (not a
// symbolic link) owned by this user. The private folder is made as mkdtemp makes one (a new name
// with a random part, mode 0700) and stays locked
// (flock) for as long as its process holds it, so a private folder whose lock is free belongs to
// a process that has ended, even one that crashed, and the next clean-up removes it. Nothing
// outside the parent is ever listed, changed or removed, and nothing in it is ever named after
// a member of an archive.

#include "base/Result.h"
#include "base/ThreadAnnotations.h"
#include "base/UniqueFd.h"

#include <array>
#include <cstdint>
#include <string>

namespace vesk {

class IVeskHost;

// A new temporary file in the private folder: a read-write descriptor owned by the holder, and
// the file's name inside the folder.
struct TempFile
{
    UniqueFd fd;
    std::string name;
};

class TempFolder
{
public:
    TempFolder() = default;
    // Removes the private folder with everything in it.
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder object of the process, removed when the process ends normally.
    static TempFolder& instance();

    // The private folder, ending in "/", made when missing. Empty when it cannot be made: no
    // usable parent, or a parent that is not a folder of this user.
    std::string path() EXCLUDES(m_mutex);

    // A new empty file "vsk<hex>.tmp" in the private folder, open for reading and writing.
    Result<TempFile> createFile() EXCLUDES(m_mutex);
    // A new read-only descriptor of a file made by createFile, with a file position of its own.
    Result<UniqueFd> reopenFile(const std::string& name) EXCLUDES(m_mutex);
    // Deletes a file made by createFile; nothing when it is gone already.
    void removeFile(const std::string& name) EXCLUDES(m_mutex);

    // A new empty folder "vs<index><hex>.tmp" in the private folder; its path, ending in "/".
    Result<std::string> createWorkFolder(int index) EXCLUDES(m_mutex);

    // Removes the private folder with everything in it (it is made again when next needed),
    // then the private folders of processes that have ended. What cannot be removed stays.
    void clear() EXCLUDES(m_mutex);
    // Removes the private folders of processes that have ended. Folders of running processes,
    // this one's included, stay.
    void removeAbandoned() EXCLUDES(m_mutex);

    // The per-user parent for the current $TMPDIR, ending in "/".
    static std::string parentPath();

private:
    bool ensureFolder() REQUIRES(m_mutex);

    Mutex m_mutex;
    UniqueFd m_parentFd GUARDED_BY(m_mutex); // the per-user parent, while the folder exists
    UniqueFd m_dirFd GUARDED_BY(m_mutex);    // the private folder, locked while held
    std::string m_name GUARDED_BY(m_mutex);  // its name inside the parent
    std::string m_path GUARDED_BY(m_mutex);  // its path ending in "/"; empty when not made
    uint32_t m_counter GUARDED_BY(m_mutex) = 0;
};

// The temporary folder of the program: the private folder above, ending in "/"; empty when
// there is none.
std::string tempFolderPath();

// Makes the two work folders of a run in the private folder: index 0, then index 1 only when 0
// was made. Each path, ending in "/", goes into workFolder; an entry not made stays empty. On
// failure shows kWorkFolderFailed through the host, when there is one, and returns false.
bool prepareWorkFolders(std::array<std::string, 2>& workFolder, IVeskHost* host);

// End-of-run clean-up, whether the run finished, stopped or failed: frees every cache of the
// archive backend (closing and deleting its temporary files), removes the private folder with
// the work folders and anything else left in it, and the private folders of processes that have
// ended. Never reports an error.
void cleanUpTemporaryFiles();

} // namespace vesk
