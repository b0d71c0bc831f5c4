/*
 * Finds the mount point of a path, turns and checks archive member paths, splits paths, reads
 * /proc/self/mountinfo and the running program's path. volumeRoot resolves the path with realpath,
 * takes the longest mountinfo mount point that contains it, falls back to walking up parent
 * folders until the device number changes, and returns the result with a trailing "/". The
 * mountinfo helpers read the file line by line, cut each line into blank-separated fields and
 * decode the octal escapes of a field.
 */
#include "base/Paths.h"

#include "base/CHandles.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vesk {

namespace {

// Whether mount point `mount` (no trailing "/" except for the root) contains `path`.
bool mountContains(const std::string& mount, const std::string& path)
{
    if (mount == "/") {
        return true;
    }
    // A shared prefix is not enough: "/mnt/a" must not contain "/mnt/ab", so the next byte must be
    // "/" or the end of the path.
    if (path.size() < mount.size() || path.compare(0, mount.size(), mount) != 0) {
        return false;
    }
    return path.size() == mount.size() || path[mount.size()] == '/';
}

// The longest mount point listed in /proc/self/mountinfo that contains `resolved`.
std::optional<std::string> mountFromMountInfo(const std::string& resolved)
{
    std::optional<std::string> best;
    forEachMountInfoLine("/proc/self/mountinfo", [&](std::string_view rest) {
        // Fields: id, parent id, major:minor, root, mount point, ...
        std::string_view field;
        // After five calls field holds the fifth field, the mount point; a shorter line leaves it
        // empty and is skipped.
        for (int i = 0; i < 5; ++i) {
            field = takeMountField(rest);
        }
        if (!field.empty()) {
            std::string mount = decodeMountField(field);
            // With >= a later line whose mount point is as long replaces an earlier one.
            if (mountContains(mount, resolved) && (!best || mount.size() >= best->size())) {
                best = std::move(mount);
            }
        }
        return true;
    });
    return best;
}

std::string parentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // "/a" and "a" both give "/", and "/a/b" gives "/a".
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// Without mountinfo: walks up from the path while the device stays the same.
std::optional<std::string> mountByDevice(const std::string& resolved)
{
    struct stat st
    {
    };
    if (::stat(resolved.c_str(), &st) != 0) {
        return std::nullopt;
    }
    const dev_t device = st.st_dev;
    std::string current = resolved;
    while (current != "/") {
        const std::string parent = parentOf(current);
        if (::stat(parent.c_str(), &st) != 0) {
            return std::nullopt;
        }
        // The first folder whose parent lies on another device is the mount point; reaching "/"
        // means the path is on the root file system.
        if (st.st_dev != device) {
            return current;
        }
        current = parent;
    }
    return current;
}

} // namespace

std::optional<std::string> volumeRoot(const std::string& path)
{
    if (path.empty()) {
        return std::nullopt;
    }
    // realpath allocates the result, which MallocedString frees; it fails for a path that does not
    // exist.
    MallocedString real(::realpath(path.c_str(), nullptr));
    if (!real) {
        return std::nullopt;
    }
    const std::string resolved(real.get());
    std::optional<std::string> mount = mountFromMountInfo(resolved);
    if (!mount) {
        mount = mountByDevice(resolved);
    }
    if (!mount || mount->empty()) {
        return std::nullopt;
    }
    return withTrailingSeparator(std::move(*mount));
}

std::string normalizeSeparators(std::string path)
{
    for (char& c : path) {
        if (c == '\\') {
            c = kSeparator;
        }
    }
    return path;
}

bool isSafeMemberPath(std::string_view path)
{
    // A ":" anywhere is refused, which also rules out drive paths such as "C:x".
    if (path.empty() || path.front() == '/' || path.front() == '\\'
        || path.find(':') != std::string_view::npos) {
        return false;
    }
    size_t start = 0;
    // The <= visits a last empty component after a trailing "/". "a/../b" yields "a", then ".."
    // and is refused.
    while (start <= path.size()) {
        size_t end = path.find(kSeparator, start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (path.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::pair<std::string, std::string> splitFolderAndName(std::string_view path)
{
    const size_t slash = path.rfind(kSeparator);
    if (slash == std::string_view::npos) {
        return {std::string(), std::string(path)};
    }
    // The root folder stays "/": removing its separator would leave no folder at all.
    const size_t folderLength = slash == 0 ? 1 : slash;
    return {std::string(path.substr(0, folderLength)), std::string(path.substr(slash + 1))};
}

std::string withTrailingSeparator(std::string path)
{
    if (!path.empty() && path.back() != kSeparator) {
        path += kSeparator;
    }
    return path;
}

namespace {

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

} // namespace

// mountinfo writes space, tab, newline and backslash in mount points as "\ooo".
std::string decodeMountField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // All three octal digits must follow the backslash, otherwise the backslash is kept as it
        // is; "my\040disk" becomes "my disk", since 4 * 8 = 32 is a space.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1])
            && isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            const int value =
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            out += static_cast<char>(value);
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

bool forEachMountInfoLine(const std::string& path,
                          const std::function<bool(std::string_view line)>& visit)
{
    // The "e" mode opens the file close-on-exec; UniqueFile closes it on return.
    UniqueFile file(std::fopen(path.c_str(), "re"));
    if (!file) {
        return false;
    }
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t length = 0;
    // getline reuses and grows one buffer for all lines, freed once below; -1 at end of file or on
    // error ends the loop.
    while ((length = ::getline(&line, &capacity, file.get())) > 0) {
        std::string_view text(line, static_cast<size_t>(length));
        // The last line may lack a newline, so only one that is there is removed.
        if (text.back() == '\n') {
            text.remove_suffix(1);
        }
        if (!visit(text)) {
            break;
        }
    }
    std::free(line);
    return true;
}

std::string_view takeMountField(std::string_view& rest)
{
    // Leading spaces are skipped: rest "  a b" returns "a" and leaves " b".
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const size_t end = rest.find(' ');
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    return field;
}

std::string runningProgramPath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        // readlink adds no NUL and cuts a long target silently, so a result that fills the buffer
        // is retried with twice the room.
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace vesk
