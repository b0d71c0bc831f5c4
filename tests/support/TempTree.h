#pragma once

// A fresh folder under $TMPDIR for one test, removed afterwards unless VESK_KEEP_TESTDIR=1.
// Builders return *this so a tree reads as one expression.

#include <cstdint>
#include <string>

namespace vesk::test {

class TempTree
{
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // Root folder, ending in "/".
    const std::string& root() const { return m_root; }
    // Absolute path of a relative path inside the tree (no trailing "/").
    std::string path(const std::string& rel) const;
    // Absolute path of a folder, ending in "/", created when missing.
    std::string dir(const std::string& rel);

    // A file with the given contents (parents created); mtime left as the system sets it
    // unless setMtime is called.
    TempTree& file(const std::string& rel, const std::string& contents);
    // A file of `size` bytes of a pattern derived from `seed`.
    TempTree& sizedFile(const std::string& rel, uint64_t size, unsigned seed = 0);
    TempTree& symlink(const std::string& rel, const std::string& target);
    TempTree& hardlink(const std::string& rel, const std::string& existingRel);
    TempTree& fifo(const std::string& rel);
    TempTree& mkdir(const std::string& rel);
    // Sets the modification time (seconds since the Unix epoch, UTC).
    TempTree& setMtime(const std::string& rel, int64_t unixSeconds);

private:
    std::string m_root;
};

// `size` bytes of a pattern fixed by `seed`: equal seeds give equal bytes, others differ.
std::string patternBytes(size_t size, unsigned seed);

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

} // namespace vesk::test
