#include "ui/model/FolderList.h"

#include "base/Ascii.h"

#include <sys/stat.h>

#include <algorithm>

namespace vesk {

namespace {

// The next component of a path from `pos` on (skipping "/"), and where the one after starts.
std::string_view nextComponent(std::string_view path, size_t& pos)
{
    while (pos < path.size() && path[pos] == '/') {
        ++pos;
    }
    const size_t end = std::min(path.find('/', pos), path.size());
    const std::string_view component = path.substr(pos, end - pos);
    pos = end;
    return component;
}

int compareComponents(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const char x = asciiLower(a[i]);
        const char y = asciiLower(b[i]);
        if (x != y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    const int bytes = a.compare(b);
    return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

} // namespace

FolderProbe FolderProbe::system()
{
    return FolderProbe{[](const std::string& path) {
        struct stat st
        {
        };
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }};
}

std::string parentFolder(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || path == "/") {
        return {};
    }
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

bool folderOrderLess(std::string_view a, std::string_view b)
{
    size_t i = 0;
    size_t j = 0;
    // An absolute path sorts before a relative one with the same components.
    const bool absoluteA = !a.empty() && a.front() == '/';
    const bool absoluteB = !b.empty() && b.front() == '/';
    if (absoluteA != absoluteB) {
        return absoluteA;
    }
    while (true) {
        const std::string_view x = nextComponent(a, i);
        const std::string_view y = nextComponent(b, j);
        if (x.empty() || y.empty()) {
            if (!x.empty() || !y.empty()) {
                return x.empty(); // the shorter path, an ancestor, first
            }
            return a < b; // the same components: the bytes decide ("/a" before "/a/")
        }
        if (const int c = compareComponents(x, y); c != 0) {
            return c < 0;
        }
    }
}

bool isSameOrBelow(std::string_view folder, std::string_view ancestor)
{
    if (folder == ancestor) {
        return true;
    }
    if (ancestor == "/") {
        return !folder.empty() && folder.front() == '/';
    }
    return folder.size() > ancestor.size() && folder.starts_with(ancestor)
           && folder[ancestor.size()] == '/';
}

std::vector<std::string>
tidyFolderList(std::vector<std::string> entries, bool includeSubfolders, const FolderProbe& probe)
{
    std::vector<std::string> folders;
    folders.reserve(entries.size());
    for (std::string& entry : entries) {
        std::string path = std::move(entry);
        while (path.size() > 1 && path.back() == '/') {
            path.pop_back(); // "/a/" is the folder "/a"
        }
        while (!path.empty() && !probe.isFolder(path)) {
            path = parentFolder(path);
        }
        if (!path.empty()) {
            folders.push_back(std::move(path));
        }
    }
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        return folderOrderLess(a, b);
    });
    // A folder's subfolders follow it directly in this order, so each entry is compared with
    // the entry kept last: equal bytes are a duplicate, and with subfolders searched a folder
    // below the kept one is already covered by it.
    std::vector<std::string> kept;
    kept.reserve(folders.size());
    for (std::string& folder : folders) {
        if (!kept.empty()
            && (folder == kept.back()
                || (includeSubfolders && isSameOrBelow(folder, kept.back())))) {
            continue;
        }
        kept.push_back(std::move(folder));
    }
    return kept;
}

FolderList::FolderList(FolderProbe probe)
    : m_probe(std::move(probe))
{}

void FolderList::add(const std::vector<std::string>& paths, bool includeSubfolders)
{
    for (const std::string& path : paths) {
        if (!path.empty()) {
            m_entries.push_back(path);
        }
    }
    tidy(includeSubfolders);
}

void FolderList::remove(std::vector<size_t> positions)
{
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        if (*it < m_entries.size()) {
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(*it));
        }
    }
}

void FolderList::tidy(bool includeSubfolders)
{
    m_entries = tidyFolderList(std::move(m_entries), includeSubfolders, m_probe);
}

} // namespace vesk
