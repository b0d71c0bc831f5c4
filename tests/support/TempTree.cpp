/*
 * Builds throwaway file trees for tests. The constructor makes a unique folder, and each builder
 * creates an entry at a path relative to it, throwing on failure. The destructor makes folders
 * writable again, then deletes everything; patternBytes and readFile make and read back file
 * contents.
 */
#include "tests/support/TempTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vesk::test {

namespace {

void makeParents(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
}

} // namespace

TempTree::TempTree()
{
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp fills in the six X's in place, which is
    // why the string's own buffer is passed.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vesk-test-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    m_root = pattern + "/";
}

TempTree::~TempTree()
{
    // Only the exact value "1" keeps the tree; any other value still removes it.
    const char* keep = std::getenv("VESK_KEEP_TESTDIR");
    if (keep && std::string(keep) == "1") {
        return;
    }
    // Errors go into ec instead of being thrown, because a destructor must not throw; iteration
    // ends at the first error.
    std::error_code ec;
    // Make every folder writable again so tests may leave unreadable folders behind.
    for (auto it = fs::recursive_directory_iterator(m_root, ec);
         !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Links to folders are skipped, since chmod follows links and would otherwise change
        // folders outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            ::chmod(it->path().c_str(), 0700);
        }
    }
    ::chmod(m_root.c_str(), 0700);
    fs::remove_all(m_root, ec);
}

std::string TempTree::path(const std::string& rel) const
{
    return m_root + rel;
}

std::string TempTree::dir(const std::string& rel)
{
    std::string p = m_root + rel;
    // The slash is added only when missing, so "a" and "a/" give the same folder, and an empty rel
    // gives the root.
    if (!p.empty() && p.back() != '/') {
        p += '/';
    }
    fs::create_directories(p);
    return p;
}

TempTree& TempTree::file(const std::string& rel, const std::string& contents)
{
    const std::string p = path(rel);
    makeParents(p);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + p);
    }
    return *this;
}

TempTree& TempTree::sizedFile(const std::string& rel, uint64_t size, unsigned seed)
{
    return file(rel, patternBytes(size, seed));
}

TempTree& TempTree::symlink(const std::string& rel, const std::string& target)
{
    const std::string p = path(rel);
    makeParents(p);
    if (::symlink(target.c_str(), p.c_str()) != 0) {
        throw std::runtime_error("cannot make symlink " + p);
    }
    return *this;
}

TempTree& TempTree::hardlink(const std::string& rel, const std::string& existingRel)
{
    const std::string p = path(rel);
    makeParents(p);
    if (::link(path(existingRel).c_str(), p.c_str()) != 0) {
        throw std::runtime_error("cannot make hard link " + p);
    }
    return *this;
}

TempTree& TempTree::fifo(const std::string& rel)
{
    const std::string p = path(rel);
    makeParents(p);
    if (::mkfifo(p.c_str(), 0600) != 0) {
        throw std::runtime_error("cannot make fifo " + p);
    }
    return *this;
}

TempTree& TempTree::mkdir(const std::string& rel)
{
    fs::create_directories(path(rel));
    return *this;
}

TempTree& TempTree::setMtime(const std::string& rel, int64_t unixSeconds)
{
    timespec times[2];
    times[0].tv_sec = unixSeconds;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    // AT_SYMLINK_NOFOLLOW sets a link's own times rather than its target's; both access and
    // modification time get the value.
    if (::utimensat(AT_FDCWD, path(rel).c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        throw std::runtime_error("cannot set mtime of " + rel);
    }
    return *this;
}

std::string patternBytes(size_t size, unsigned seed)
{
    std::string data(size, '\0');
    // The state is mixed from seed. Each byte then takes the low eight bits after three
    // shift-and-xor steps, so equal seed and size always give equal bytes.
    uint32_t x = 2463534242u ^ (seed * 2654435761u);
    for (auto& c : data) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xff);
    }
    return data;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened leaves the stream failed, so the range is empty and so is the
    // result.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace vesk::test
