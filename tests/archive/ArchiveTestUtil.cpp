/*
 * Provides the shared scaffolding of the archive tests. It resolves fixture paths from
 * VESK_FIXTURES and gives each test its own mkdtemp folder by redirecting TMPDIR, restoring the
 * old value afterwards. It lists folder trees as sorted relative paths, drains readers and
 * listings through IArchiveBackend, and builds archives with libarchive's write API. treeOf
 * underlies contents, tempFilesIn and holdsNothing, so all three see the same form: relative
 * paths, sorted, with folders ending in '/'. listArchive opens, walks firstItem/nextItem and
 * closes, so on success the backend has no archive open.
 */
#include "tests/archive/ArchiveTestUtil.h"

#include "archive/TempFolder.h"
#include "base/ByteReader.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vesk::test {

std::string fixture(const std::string& name)
{
    const char* root = std::getenv("VESK_FIXTURES");
    // An unset and an empty variable both give an empty path, which REQUIRE_FIXTURES reads as the
    // fixtures being absent.
    if (!root || !*root) {
        return {};
    }
    // For example, VESK_FIXTURES=/f and name "own-set.zip" give "/f/archives/own-set.zip";
    // fixture("") gives the folder itself with a trailing slash, onto which callers append file
    // names.
    return std::string(root) + "/archives/" + name;
}

ScopedTmpdir::ScopedTmpdir()
{
    const char* previous = std::getenv("TMPDIR");
    // Unset and set-to-empty are told apart, so the destructor restores an empty TMPDIR instead of
    // removing the variable.
    m_hadPrevious = previous != nullptr;
    if (previous) {
        m_previous = previous;
    }
    // An empty previous TMPDIR falls back to /tmp; mkdtemp replaces the six X's in place, which is
    // why the string's own buffer is passed to it.
    std::string pattern =
        (previous && *previous ? m_previous : std::string("/tmp")) + "/vesk-archive-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        // Throwing here leaves TMPDIR untouched, and no destructor runs for a constructor that
        // threw.
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    // The trailing slash lets callers append a file name directly, as tmp.path() + "a0.7z".
    m_path = pattern + "/";
    TempFolder::instance().clear();
    ::setenv("TMPDIR", pattern.c_str(), 1);
}

ScopedTmpdir::~ScopedTmpdir()
{
    TempFolder::instance().clear();
    if (m_hadPrevious) {
        ::setenv("TMPDIR", m_previous.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    // Every filesystem call here takes an error_code, so the destructor never throws; a failed
    // step just ends the walk.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(m_path, ec);
         !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Each real folder gets 0700 back so remove_all can enter and empty folders whose
        // permissions were narrowed; links are skipped because chmod follows them and would change
        // their targets.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            ::chmod(it->path().c_str(), 0700);
        }
    }
    // Removal errors are ignored; whatever cannot be removed stays behind.
    fs::remove_all(m_path, ec);
}

std::vector<std::string> ScopedTmpdir::contents() const
{
    return treeOf(m_path);
}

std::vector<std::string> treeOf(const std::string& folder)
{
    std::vector<std::string> paths;
    std::error_code ec;
    // A missing folder sets ec when the iterator is built, so the loop never runs and the result
    // is empty.
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // For example, folder "/t/x/" and entry "/t/x/a/b.txt" give "a/b.txt".
        std::string rel = fs::relative(it->path(), folder, ec).string();
        // A symbolic link to a folder is listed without the slash, and the iterator does not
        // descend into it.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            rel += '/';
        }
        paths.push_back(rel);
    }
    // Sorting lets tests compare listings with == whatever order the filesystem returned them in.
    std::sort(paths.begin(), paths.end());
    return paths;
}

ReadBack readAll(ByteReader& reader)
{
    ReadBack result;
    // One 1 MiB buffer is reused for every read, so each call asks for at most that much.
    std::string block(1u << 20, '\0');
    for (;;) {
        int32_t got = 0;
        if (!reader.read(block.data(), static_cast<uint32_t>(block.size()), got)) {
            // A failing read returns with ok still false and the bytes read so far.
            return result;
        }
        if (got <= 0) {
            // A read giving zero (or fewer) bytes is the end of data; only that path sets ok.
            break;
        }
        result.bytes.append(block.data(), static_cast<size_t>(got));
    }
    result.ok = true;
    return result;
}

bool listArchive(IArchiveBackend& backend,
                 int kind,
                 const std::string& path,
                 std::vector<ArchiveItem>& items)
{
    // Clearing first means a failed open leaves the vector empty instead of holding an earlier
    // listing.
    items.clear();
    if (!backend.openArchive(kind, path)) {
        return false;
    }
    ArchiveItem item;
    // One item object is refilled by each call and copied into the vector, so earlier entries are
    // not overwritten.
    for (bool more = backend.firstItem(item); more; more = backend.nextItem(item)) {
        items.push_back(item);
    }
    backend.closeArchive();
    return true;
}

namespace {

// The deleters let unique_ptr free the libarchive handles on every exit, including each throw from
// check.
struct WriteFree
{
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree
{
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

void check(int status, archive* a, const std::string& what)
{
    // ARCHIVE_OK and ARCHIVE_WARN pass; ARCHIVE_FAILED and ARCHIVE_FATAL throw with libarchive's
    // message, or "?" when it has none.
    if (status < ARCHIVE_WARN) {
        throw std::runtime_error(what + ": "
                                 + (archive_error_string(a) ? archive_error_string(a) : "?"));
    }
}

} // namespace

void writeArchive(const std::string& path,
                  const std::string& format,
                  const std::string& filter,
                  const std::vector<WriteEntry>& entries,
                  const std::string& options)
{
    std::unique_ptr<archive, WriteFree> a(archive_write_new());
    // Format, filter and options are all set before archive_write_open_filename, which libarchive
    // requires.
    check(archive_write_set_format_by_name(a.get(), format.c_str()), a.get(), "format " + format);
    if (!filter.empty()) {
        check(
            archive_write_add_filter_by_name(a.get(), filter.c_str()), a.get(), "filter " + filter);
    }
    if (!options.empty()) {
        check(archive_write_set_options(a.get(), options.c_str()), a.get(), "options " + options);
    }
    check(archive_write_open_filename(a.get(), path.c_str()), a.get(), "open " + path);
    // One shared block of zero bytes feeds every zeroBytes entry, so a 200 MiB member never needs
    // 200 MiB of memory.
    const std::string zeros(1u << 20, '\0');
    for (const WriteEntry& w : entries) {
        std::unique_ptr<archive_entry, EntryFree> e(archive_entry_new());
        archive_entry_copy_pathname(e.get(), w.path.c_str());
        // Every entry gets the same fixed modification time, whatever the clock says.
        archive_entry_set_mtime(e.get(), 1700000000, 0);
        uint64_t size = 0;
        switch (w.type) {
        case 'd':
            archive_entry_set_filetype(e.get(), AE_IFDIR);
            archive_entry_set_perm(e.get(), 0755);
            break;
        case 'l':
            archive_entry_set_filetype(e.get(), AE_IFLNK);
            archive_entry_set_perm(e.get(), 0777);
            archive_entry_copy_symlink(e.get(), w.target.c_str());
            break;
        case 'h':
            archive_entry_set_filetype(e.get(), AE_IFREG);
            archive_entry_set_perm(e.get(), 0644);
            archive_entry_copy_hardlink(e.get(), w.target.c_str());
            break;
        default:
            // A nonzero zeroBytes wins over data: {"zeros.bin", "", 200 MiB} gives a header size
            // of 200 MiB and no use of data.
            size = w.zeroBytes != 0 ? w.zeroBytes : w.data.size();
            archive_entry_set_filetype(e.get(), AE_IFREG);
            archive_entry_set_perm(e.get(), 0644);
            if (!w.sizeAtEnd) {
                archive_entry_set_size(e.get(), static_cast<la_int64_t>(size));
            }
            break;
        }
        check(archive_write_header(a.get(), e.get()), a.get(), "header " + w.path);
        // Only type 'f' writes a body; folders and links carry none, and a hard link takes its
        // contents from its target.
        if (w.type == 'f') {
            if (w.zeroBytes != 0) {
                for (uint64_t left = w.zeroBytes; left > 0;) {
                    // Zeros go out in chunks of at most 1 MiB: 1.5 MiB is written as 1 MiB and
                    // then 0.5 MiB.
                    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
                    if (archive_write_data(a.get(), zeros.data(), n)
                        != static_cast<la_ssize_t>(n)) {
                        throw std::runtime_error("write " + w.path);
                    }
                    left -= n;
                }
            } else if (!w.data.empty()
                       && archive_write_data(a.get(), w.data.data(), w.data.size())
                              != static_cast<la_ssize_t>(w.data.size())) {
                throw std::runtime_error("write " + w.path);
            }
        }
    }
    // Closing writes the format's trailer, so its status is checked like every other step; the
    // handle is freed afterwards by WriteFree.
    check(archive_write_close(a.get()), a.get(), "close " + path);
}

std::vector<std::string> pathsOf(const std::vector<ArchiveItem>& items)
{
    std::vector<std::string> out;
    for (const ArchiveItem& i : items) {
        out.push_back(i.path);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::string> memberBytes(IArchiveBackend& backend,
                                       int kind,
                                       const std::string& archive,
                                       const std::string& member)
{
    std::unique_ptr<ByteReader> reader = backend.openMemberReader(kind, archive, member);
    if (!reader) {
        // A null reader means the backend refused the member, which callers tell apart from an
        // empty member, whose result is "".
        return std::nullopt;
    }
    ReadBack back = readAll(*reader);
    // A read that fails partway is recorded as a test failure tagged with the member's name, but
    // the partial bytes are still returned.
    EXPECT_TRUE(back.ok) << member;
    return back.bytes;
}

std::vector<std::string> tempFilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    for (const std::string& p : treeOf(folder)) {
        // The match is a substring anywhere in the relative path, so folders whose names contain
        // "vsk" are counted as well as files.
        if (p.find("vsk") != std::string::npos) {
            files.push_back(p);
        }
    }
    return files;
}

bool holdsNothing(const ScopedTmpdir& tmp)
{
    const std::vector<std::string> contents = tmp.contents();
    // With an effective user id of 1000, only an empty listing or exactly {"vesk-1000/"} passes;
    // any file inside that folder adds its own path and makes the result false.
    return contents.empty()
           || contents == std::vector<std::string>{"vesk-" + std::to_string(::geteuid()) + "/"};
}

} // namespace vesk::test
