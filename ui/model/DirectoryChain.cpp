/*
 * Builds the rows of a folder chain. With no current folder, the rows are a caption followed by
 * the volumes a VolumeLister returns; otherwise they are the caption, "/", each folder down to the
 * current one, and its sorted subfolders. Volumes come from /proc/self/mountinfo: only the topmost
 * mount of each place is kept and pseudo file systems are dropped. The volumes listed are the
 * root, places under /media, /run/media or /mnt, network mounts and the home folder's own mount,
 * each with a kind and, where found, a source or label. changeDirectory, setFolderAttributes and
 * setComputerCaption each store their value and then rebuild every row.
 */
#include "ui/model/DirectoryChain.h"

#include "base/CHandles.h"
#include "base/FileIo.h"
#include "base/Paths.h"
#include "model/CompareJob.h"
#include "ui/model/FolderList.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

namespace vesk {

namespace {

constexpr std::string_view kDefaultCaption = "Computer";
// The most of mountinfo that readWholeFile is asked to read: 4 MiB.
constexpr int64_t kMaxSmallFile = 4 * 1024 * 1024;

// Lets unique_ptr close a directory stream on every return path.
struct DirCloser
{
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

// File systems reached over a network (or from the host of a virtual machine): their rows show
// where they come from.
constexpr std::array<std::string_view, 18> kNetworkTypes = {"nfs",
                                                            "nfs4",
                                                            "cifs",
                                                            "smb3",
                                                            "smbfs",
                                                            "ncpfs",
                                                            "sshfs",
                                                            "fuse.sshfs",
                                                            "9p",
                                                            "virtiofs",
                                                            "afs",
                                                            "ceph",
                                                            "fuse.ceph",
                                                            "glusterfs",
                                                            "fuse.glusterfs",
                                                            "lustre",
                                                            "davfs",
                                                            "fuse.rclone"};

// Kernel interfaces and other file systems that hold no user files, even when mounted in one of
// the places listed.
constexpr std::array<std::string_view, 22> kPseudoTypes = {
    "proc",       "sysfs",      "cgroup",  "cgroup2",        "devtmpfs",    "devpts",
    "securityfs", "debugfs",    "tracefs", "pstore",         "bpf",         "mqueue",
    "hugetlbfs",  "configfs",   "fusectl", "autofs",         "binfmt_misc", "efivarfs",
    "selinuxfs",  "rpc_pipefs", "nsfs",    "fuse.gvfsd-fuse"};

template <size_t N>
bool isOneOf(std::string_view type, const std::array<std::string_view, N>& types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

struct Mount
{
    std::string mountPoint;
    std::string type;
    std::string source;
};

// The mounts of a mountinfo text, in its order. Fields of a line: id, parent id, major:minor,
// root, mount point, options, optional fields, "-", file-system type, source, super options.
std::vector<Mount> parseMountInfo(std::string_view text)
{
    std::vector<Mount> mounts;
    // Each pass cuts off one line. The last line may have no newline, so both the end and the
    // prefix removal are clamped to the text's size.
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view rest = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        takeMountField(rest);
        takeMountField(rest);
        takeMountField(rest);
        takeMountField(rest);
        const std::string_view mountPoint = takeMountField(rest);
        // The optional fields vary in number, so the type is found after the " - " separator
        // rather than by position. A line without that separator, or without a mount point, is
        // dropped.
        const size_t separator = rest.find(" - ");
        if (mountPoint.empty() || separator == std::string_view::npos) {
            continue;
        }
        rest.remove_prefix(separator + 3);
        Mount mount;
        // mountinfo escapes spaces and some other characters in its fields (for example as \040),
        // so each kept field is decoded.
        mount.mountPoint = decodeMountField(mountPoint);
        mount.type = decodeMountField(takeMountField(rest));
        mount.source = decodeMountField(takeMountField(rest));
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

// Whether a mount at this place is one the user put there: removable media, manual mounts.
bool isListedPlace(std::string_view mountPoint)
{
    // A place counts when it is one of these or lies below one, as both /media and
    // /media/user/stick do.
    return isSameOrBelow(mountPoint, "/media") || isSameOrBelow(mountPoint, "/run/media")
           || isSameOrBelow(mountPoint, "/mnt");
}

DirRowKind kindOf(const Mount& mount, const VolumeSources& sources)
{
    // Order matters. Network types win first, then optical and RAM file systems. Only a /dev/
    // source that the removable test confirms counts as Removable, and everything else is Disk.
    if (isOneOf(mount.type, kNetworkTypes)) {
        return DirRowKind::Network;
    }
    if (mount.type == "iso9660" || mount.type == "udf") {
        return DirRowKind::Optical;
    }
    if (mount.type == "tmpfs" || mount.type == "ramfs") {
        return DirRowKind::Ram;
    }
    // isRemovable is a std::function that may be empty, so it is checked before it is called.
    if (mount.source.starts_with("/dev/") && sources.isRemovable
        && sources.isRemovable(mount.source)) {
        return DirRowKind::Removable;
    }
    return DirRowKind::Disk;
}

Volume volumeAt(const std::string& path, const Mount& mount, const VolumeSources& sources)
{
    Volume volume;
    volume.mountPoint = path;
    volume.text = path;
    volume.kind = kindOf(mount, sources);
    // A network row appends its source in parentheses, as in "/mnt/share (server:/export)". A disk
    // with a /dev/ source and a found label appends the label in brackets.
    switch (volume.kind) {
    case DirRowKind::Network:
        if (!mount.source.empty()) {
            volume.text += " (" + mount.source + ")";
        }
        break;
    case DirRowKind::Removable:
        // No label is read from removable media, so that no medium is touched.
        break;
    default:
        if (mount.source.starts_with("/dev/") && sources.label) {
            const std::string label = sources.label(mount.source);
            if (!label.empty()) {
                volume.text += " [" + label + "]";
            }
        }
        break;
    }
    return volume;
}

// realpath with a null buffer returns a malloc'd string, held here by MallocedString. Failure, as
// for a missing path, gives nullopt.
std::optional<std::string> realPath(const std::string& path)
{
    MallocedString real(::realpath(path.c_str(), nullptr));
    if (!real) {
        return std::nullopt;
    }
    return std::string(real.get());
}

// Puts exactly one slash between folder and name, so "/" and "a" give "/a", not "//a".
std::string joinPath(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

bool isFolderEntry(const std::string& folder, const dirent& entry)
{
    if (entry.d_type == DT_DIR) {
        return true;
    }
    // Any other known type is not a folder, and no stat call is needed to say so.
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) {
        return false;
    }
    // A symbolic link counts by what it points to; some file systems give no type at all.
    struct stat st
    {
    };
    return ::stat(joinPath(folder, entry.d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives the value of one hex digit in either case, or -1 for any other character; decodeLabelName
// uses it.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

// Reads the live system: mountinfo, HOME, and removable and label tests over /sys and
// /dev/disk/by-label. If mountinfo cannot be read it stays empty, and the only row listVolumes
// then gives is the root.
VolumeSources VolumeSources::system()
{
    VolumeSources sources;
    if (Result<std::string> text = readWholeFile("/proc/self/mountinfo", kMaxSmallFile)) {
        sources.mountInfo = std::move(*text);
    }
    if (const char* home = std::getenv("HOME")) {
        sources.home = home;
    }
    sources.isRemovable = [](const std::string& device) {
        return deviceIsRemovable(device, "/sys");
    };
    sources.label = [](const std::string& device) {
        return deviceLabel(device, "/dev/disk/by-label");
    };
    return sources;
}

std::vector<Volume> listVolumes(const VolumeSources& sources)
{
    const std::vector<Mount> mounts = parseMountInfo(sources.mountInfo);

    // The topmost mount of each place: a later line mounts over an earlier one.
    std::map<std::string, Mount> byPlace;
    for (const Mount& mount : mounts) {
        byPlace[mount.mountPoint] = mount;
    }

    std::vector<Volume> volumes;
    // The root row always comes first, even when no line mounts "/". In that case it gets an empty
    // Mount and shows as a plain disk with no label.
    const auto root = byPlace.find("/");
    volumes.push_back(
        volumeAt("/", root != byPlace.end() ? root->second : Mount{"/", {}, {}}, sources));

    std::vector<Volume> others;
    for (const auto& [place, mount] : byPlace) {
        // Skipped here: the root, which is already added, places that do not start with "/", and
        // pseudo file systems, even when they sit under /media or /mnt.
        if (place == "/" || place.front() != '/' || isOneOf(mount.type, kPseudoTypes)) {
            continue;
        }
        // Kept: any mount under the listed places, and network mounts anywhere.
        if (isListedPlace(place) || isOneOf(mount.type, kNetworkTypes)) {
            others.push_back(volumeAt(place, mount, sources));
        }
    }

    // The home folder, when the mount holding it is not "/" and it is not listed already.
    const std::string home = resolvePath(sources.home, {});
    // resolvePath with no base gives an empty string for a relative or unset HOME, so only an
    // absolute HOME is used, in normalised form; /home/u/./x/.. becomes /home/u.
    if (!home.empty() && home != "/") {
        const Mount* holder = nullptr;
        // The holder is the longest mount point containing home, which is the deepest mount. With
        // "/" and "/home" both mounted, /home/u is held by /home.
        for (const auto& [place, mount] : byPlace) {
            if (isSameOrBelow(home, place)
                && (!holder || place.size() > holder->mountPoint.size())) {
                holder = &mount;
            }
        }
        const bool listed = std::any_of(
            others.begin(), others.end(), [&](const Volume& v) { return v.mountPoint == home; });
        // The row's path and text are the home folder itself, not its mount point, and the row
        // sits right after the root. A listed row with exactly this path suppresses it.
        if (holder && holder->mountPoint != "/" && !listed
            && !isOneOf(holder->type, kPseudoTypes)) {
            volumes.push_back(volumeAt(home, *holder, sources));
        }
    }

    // Only the other rows are sorted; the root row and the home row stay in front.
    std::sort(others.begin(), others.end(), [](const Volume& a, const Volume& b) {
        return folderOrderLess(a.mountPoint, b.mountPoint);
    });
    volumes.insert(volumes.end(), others.begin(), others.end());
    return volumes;
}

bool deviceIsRemovable(const std::string& device, const std::string& sysRoot)
{
    // A symbolic device name is first resolved to the real node. Its last component, such as sda1,
    // then names the block-class entry.
    const std::string node = realPath(device).value_or(device);
    const std::string name = splitFolderAndName(node).second;
    if (name.empty()) {
        return false;
    }
    const std::string entry = sysRoot + "/class/block/" + name;
    // A whole disk has the flag itself; a partition's folder lies inside its disk's.
    std::vector<std::string> candidates = {entry + "/removable"};
    // sda1's entry resolves to a path ending in .../sda/sda1, whose parent .../sda holds the whole
    // disk's flag. The partition's own path is tried first.
    if (const std::optional<std::string> real = realPath(entry)) {
        candidates.push_back(splitFolderAndName(*real).first + "/removable");
    }
    for (const std::string& candidate : candidates) {
        if (Result<std::string> flag = readWholeFile(candidate, 64)) {
            // The first flag file that can be read decides, and content starting with "1" means
            // removable. If neither file can be read, the answer is false.
            return flag->starts_with("1");
        }
    }
    return false;
}

// Scans the by-label folder for a link that resolves to the same node as the device; that link's
// name, decoded, is the label. The result is empty when the folder cannot be opened or no link
// matches.
std::string deviceLabel(const std::string& device, const std::string& byLabelFolder)
{
    const std::string node = realPath(device).value_or(device);
    UniqueDir dir(::opendir(byLabelFolder.c_str()));
    if (!dir) {
        return {};
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (realPath(joinPath(byLabelFolder, name)) == node) {
            return decodeLabelName(name);
        }
    }
    return {};
}

// Turns each \xHH escape into its byte, so "My\x20Disk" becomes "My Disk". A backslash not
// followed by x and two hex digits is copied as it is.
std::string decodeLabelName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x'
            && hexValue(name[i + 2]) >= 0 && hexValue(name[i + 3]) >= 0) {
            out += static_cast<char>(hexValue(name[i + 2]) * 16 + hexValue(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// Normalises a path by its text alone, without following symbolic links. A relative path is joined
// to base, and with no base the result is empty. Empty and "." components are dropped, and ".."
// removes the one before it but never climbs above the root. So ("../b", "/x/a") gives "/x/b", and
// "/.." gives "/".
std::string resolvePath(std::string_view path, std::string_view base)
{
    if (path.empty()) {
        return {};
    }
    std::string full;
    if (path.front() == '/') {
        full = path;
    } else if (base.empty()) {
        return {};
    } else {
        full = std::string(base) + "/" + std::string(path);
    }

    std::vector<std::string_view> components;
    std::string_view rest = full;
    while (!rest.empty()) {
        const size_t slash = std::min(rest.find('/'), rest.size());
        const std::string_view component = rest.substr(0, slash);
        rest.remove_prefix(std::min(slash + 1, rest.size()));
        if (component.empty() || component == ".") {
            continue;
        }
        if (component == "..") {
            if (!components.empty()) {
                components.pop_back();
            }
            continue;
        }
        components.push_back(component);
    }
    if (components.empty()) {
        return "/";
    }
    std::string resolved;
    for (const std::string_view component : components) {
        resolved += '/';
        resolved += component;
    }
    return resolved;
}

// Whether the folder can be opened for listing; the stream is closed again at once.
bool canEnterFolder(const std::string& folder)
{
    return UniqueDir(::opendir(folder.c_str())) != nullptr;
}

std::vector<std::string> listSubfolders(const std::string& folder, int attributes)
{
    std::vector<std::string> names;
    UniqueDir dir(::opendir(folder.c_str()));
    if (!dir) {
        return names;
    }
    const bool hidden = (attributes & kAttrHidden) != 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        // Names starting with a dot are hidden unless the mask includes kAttrHidden; "." and ".."
        // are never listed.
        if (name == "." || name == ".." || (name.front() == '.' && !hidden)) {
            continue;
        }
        if (isFolderEntry(folder, *entry)) {
            names.emplace_back(name);
        }
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return folderOrderLess(a, b);
    });
    return names;
}

// The rows are built at once through changeDirectory, so they exist before any other call.
DirectoryChain::DirectoryChain(std::string_view start, VolumeLister volumes)
    : m_volumes(std::move(volumes))
{
    changeDirectory(start);
}

std::vector<Volume> DirectoryChain::systemVolumes()
{
    return listVolumes(VolumeSources::system());
}

std::string DirectoryChain::itemPath(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size()) {
        return {};
    }
    return m_rows[static_cast<size_t>(row)].itemPath;
}

void DirectoryChain::changeDirectory(std::string_view path)
{
    // An empty path goes back to the volume view.
    if (path.empty()) {
        m_directory.clear();
    } else {
        // A relative path resolves against the current folder.
        const std::string target = resolvePath(path, m_directory);
        // A current folder that can no longer be opened is dropped first. A failed change then
        // falls back to the volume view instead of keeping a folder that has vanished.
        if (!m_directory.empty() && !canEnterFolder(m_directory)) {
            m_directory.clear();
        }
        // A target that cannot be opened leaves the current folder as it stands.
        if (!target.empty() && canEnterFolder(target)) {
            m_directory = target;
        }
    }
    rebuild();
}

void DirectoryChain::setFolderAttributes(int mask)
{
    m_attributes = mask;
    rebuild();
}

void DirectoryChain::setComputerCaption(std::string caption)
{
    m_caption = std::move(caption);
    rebuild();
}

// The rows are rebuilt from scratch on each change. The caption is row 0 at level 0, and in the
// volume view the current row stays 0.
void DirectoryChain::rebuild()
{
    m_rows.clear();
    m_rows.push_back(DirRow{
        m_caption.empty() ? std::string(kDefaultCaption) : m_caption, DirRowKind::Computer, 0, {}});
    m_currentRow = 0;
    if (m_directory.empty()) {
        // Without a lister there are no volume rows, only the caption.
        for (Volume& volume : m_volumes ? m_volumes() : std::vector<Volume>{}) {
            m_rows.push_back(
                DirRow{std::move(volume.text), volume.kind, 1, std::move(volume.mountPoint)});
        }
        return;
    }

    // "/" and every folder down to the current one, one level deeper each.
    std::string path = "/";
    // For /home/u this gives "/" at level 1, "home" at level 2 and "u" at level 3. The last of
    // these is marked current, and u's subfolders follow at level 4 with paths such as
    // /home/u/docs.
    m_rows.push_back(DirRow{"/", DirRowKind::OpenFolder, 1, "/"});
    // m_directory only ever comes from resolvePath, so it starts with "/", and substr(1) skips
    // that slash.
    std::string_view rest = std::string_view(m_directory).substr(1);
    while (!rest.empty()) {
        const size_t slash = std::min(rest.find('/'), rest.size());
        const std::string_view name = rest.substr(0, slash);
        rest.remove_prefix(std::min(slash + 1, rest.size()));
        path = joinPath(path, name);
        m_rows.push_back(DirRow{
            std::string(name), DirRowKind::OpenFolder, static_cast<int>(m_rows.size()), path});
    }
    m_currentRow = static_cast<int>(m_rows.size()) - 1;
    DirRow& current = m_rows.back();
    current.kind = DirRowKind::CurrentFolder;

    const int subLevel = current.level + 1;
    for (const std::string& name : listSubfolders(m_directory, m_attributes)) {
        m_rows.push_back(
            DirRow{name, DirRowKind::ClosedFolder, subLevel, joinPath(m_directory, name)});
    }
}

} // namespace vesk
