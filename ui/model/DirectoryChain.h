#pragma once

// The rows of the folder picker, without Qt. The picker shows where its current folder lies as
// an indented chain and lets the user move by picking a row:
//
//   Computer                      level 0, always row 0
//     /                           level 1, an open folder (an ancestor)
//       home                      level 2, an open folder
//         ann                     level 3, the current folder
//           Documents             level 4, a closed folder (a subfolder)
//           Music
//
// An empty current folder is the Computer level: row 0 and one row per mounted volume.
//
// Paths are raw bytes ("/" separated, never valid UTF-8 by necessity). Nothing here changes the
// process's current folder: relative requests such as ".." are resolved by their text against
// the current folder, and a folder "can be entered" when it can be opened for reading.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

enum class DirRowKind
{
    Computer,
    Disk,
    Removable,
    Network,
    Optical,
    Ram,
    OpenFolder,
    CurrentFolder,
    ClosedFolder
};

struct DirRow
{
    std::string text; // what the row shows, bytes
    DirRowKind kind = DirRowKind::ClosedFolder;
    int level = 0;        // indent steps
    std::string itemPath; // the folder the row stands for; empty for row 0
    bool operator==(const DirRow&) const = default;
};

// A mounted volume as the Computer level lists it.
struct Volume
{
    std::string text;       // the mount point, with "[label]" or the network source
    std::string mountPoint; // where a click on the row goes
    DirRowKind kind = DirRowKind::Disk;
    bool operator==(const Volume&) const = default;
};

// What the volume list is made of; tests give their own.
struct VolumeSources
{
    // The text of /proc/self/mountinfo.
    std::string mountInfo;
    // The user's home folder (listed when it lies on a mount of its own that is not listed).
    std::string home;
    // Whether the block device (a mount source such as "/dev/sdb1") is removable.
    std::function<bool(const std::string& device)> isRemovable;
    // The device's volume label, decoded; empty when it has none.
    std::function<std::string(const std::string& device)> label;

    // The running system's: /proc/self/mountinfo, $HOME, /sys and /dev/disk/by-label.
    static VolumeSources system();
};

// The volumes to list: "/", the home folder when it lies on another mount, the mounts under
// /media, /run/media and /mnt, and network mounts wherever they are; pseudo and virtual file
// systems are left out. "/" first, then the home folder, then the rest in folder order. A mount
// point mounted over keeps its last (topmost) mount.
std::vector<Volume> listVolumes(const VolumeSources& sources);

// Whether sysfs under `sysRoot` ("/sys") marks the device, or the disk a partition belongs to, as
// removable. Symbolic links to the device (/dev/mapper, /dev/disk/by-*) are followed.
bool deviceIsRemovable(const std::string& device, const std::string& sysRoot);

// The label of the device from the links in `byLabelFolder` ("/dev/disk/by-label"): the name of
// the link that points at the same device, its "\xHH" escapes decoded. Empty when none does.
std::string deviceLabel(const std::string& device, const std::string& byLabelFolder);

// A name from /dev/disk/by-label with its "\xHH" escapes ("\x20" for a blank) decoded.
std::string decodeLabelName(std::string_view name);

// `path` resolved by its text against `base` (an absolute folder; used only when `path` is
// relative): repeated "/" and "." components dropped, ".." taking away the component before it
// (never above "/"), no trailing "/" but on the root. Empty when `path` is relative and `base`
// is empty, or when `path` is empty.
std::string resolvePath(std::string_view path, std::string_view base);

// Whether the folder can be opened for reading.
bool canEnterFolder(const std::string& folder);

// The names of the folder's subfolders (symbolic links to folders included; "." and ".." left
// out), sorted with ASCII letters folded and then by their bytes. Names starting with "." are
// listed only when `attributes` holds the hidden bit. Empty when the folder cannot be read.
std::vector<std::string> listSubfolders(const std::string& folder, int attributes);

class DirectoryChain
{
public:
    using VolumeLister = std::function<std::vector<Volume>()>;

    // Starts at `start` (as changeDirectory does, so the Computer level when it cannot be
    // entered) with every folder listed (attribute mask 0x1FF). `volumes` is asked each time the
    // Computer level is built; by default the running system's.
    explicit DirectoryChain(std::string_view start, VolumeLister volumes = systemVolumes);

    // The current folder; empty at the Computer level.
    const std::string& directory() const { return m_directory; }
    const std::vector<DirRow>& rows() const { return m_rows; }
    // The current folder's row (0 at the Computer level).
    int currentRow() const { return m_currentRow; }
    // The folder the row stands for; empty for row 0 and for a row beyond the end.
    std::string itemPath(int row) const;

    // Moves to `path` and rebuilds the rows. An empty path goes to the Computer level. A relative
    // path is resolved against the current folder. When the current folder can no longer be
    // entered, the Computer level takes its place first; then the folder is entered when it can
    // be, else the current folder stays.
    void changeDirectory(std::string_view path);

    int folderAttributes() const { return m_attributes; }
    // Rebuilds the rows with or without hidden folders.
    void setFolderAttributes(int mask);

    // The text of row 0 (a default when empty). Rebuilds the rows.
    void setComputerCaption(std::string caption);

    // Reads the folder (or the volumes) again.
    void rebuild();

private:
    VolumeLister m_volumes;
    std::string m_directory;
    std::string m_caption;
    int m_attributes = 0x1FF;
    std::vector<DirRow> m_rows;
    int m_currentRow = 0;

    static std::vector<Volume> systemVolumes();
};

} // namespace vesk
