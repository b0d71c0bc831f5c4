#pragma once

// Helpers of the tests that run inside archives: archives written with libarchive in the test,
// and a TMPDIR of the test's own so that the program's temporary files can be watched.

#include "archive/TempFolder.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesk::test {

struct Member
{
    std::string path;
    std::string data;
    char type = 'f'; // 'f' file, 'd' folder, 'l' symbolic link to `data`
};

// Writes an archive: format "zip", "7zip", "ustar"...; filter "" or "gzip"; options as
// archive_write_set_options takes them ("zip:compression=store"). Throws on failure.
inline void writeArchive(const std::string& path,
                         const std::string& format,
                         const std::vector<Member>& members,
                         const std::string& filter = {},
                         const std::string& options = {})
{
    struct WriteFree
    {
        void operator()(archive* a) const { archive_write_free(a); }
    };
    struct EntryFree
    {
        void operator()(archive_entry* e) const { archive_entry_free(e); }
    };
    std::unique_ptr<archive, WriteFree> a(archive_write_new());
    auto check = [&](int status, const std::string& what) {
        if (status < ARCHIVE_WARN) {
            throw std::runtime_error(what + ": " + archive_error_string(a.get()));
        }
    };
    check(archive_write_set_format_by_name(a.get(), format.c_str()), format);
    if (!filter.empty()) {
        check(archive_write_add_filter_by_name(a.get(), filter.c_str()), filter);
    }
    if (!options.empty()) {
        check(archive_write_set_options(a.get(), options.c_str()), options);
    }
    check(archive_write_open_filename(a.get(), path.c_str()), path);
    for (const Member& m : members) {
        std::unique_ptr<archive_entry, EntryFree> e(archive_entry_new());
        archive_entry_copy_pathname(e.get(), m.path.c_str());
        archive_entry_set_mtime(e.get(), 1700000000, 0);
        if (m.type == 'd') {
            archive_entry_set_filetype(e.get(), AE_IFDIR);
            archive_entry_set_perm(e.get(), 0755);
        } else if (m.type == 'l') {
            archive_entry_set_filetype(e.get(), AE_IFLNK);
            archive_entry_set_perm(e.get(), 0777);
            archive_entry_copy_symlink(e.get(), m.data.c_str());
        } else {
            archive_entry_set_filetype(e.get(), AE_IFREG);
            archive_entry_set_perm(e.get(), 0644);
            archive_entry_set_size(e.get(), static_cast<la_int64_t>(m.data.size()));
        }
        check(archive_write_header(a.get(), e.get()), m.path);
        if (m.type == 'f' && !m.data.empty()
            && archive_write_data(a.get(), m.data.data(), m.data.size())
                   != static_cast<la_ssize_t>(m.data.size())) {
            throw std::runtime_error("write " + m.path);
        }
    }
    check(archive_write_close(a.get()), "close " + path);
}

// Points TMPDIR at a folder of its own while it lives; the program's private folder is
// cleared on entry and on exit, so the folder holds only what the test caused.
class OwnTmpdir
{
public:
    OwnTmpdir()
    {
        if (const char* previous = std::getenv("TMPDIR")) {
            m_previous = previous;
            m_hadPrevious = true;
        }
        std::string pattern =
            (m_previous.empty() ? std::string("/tmp") : m_previous) + "/vesk-modes-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            throw std::runtime_error("mkdtemp " + pattern);
        }
        m_path = pattern;
        TempFolder::instance().clear();
        ::setenv("TMPDIR", m_path.c_str(), 1);
    }
    ~OwnTmpdir()
    {
        TempFolder::instance().clear();
        if (m_hadPrevious) {
            ::setenv("TMPDIR", m_previous.c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    OwnTmpdir(const OwnTmpdir&) = delete;
    OwnTmpdir& operator=(const OwnTmpdir&) = delete;

    const std::string& path() const { return m_path; }

    // Regular files anywhere below the folder.
    size_t fileCount() const { return count(m_path, true); }
    // Entries (files and folders) in the program's per-user folder below it.
    size_t programEntryCount() const { return count(TempFolder::parentPath(), false); }

private:
    static size_t count(const std::string& folder, bool filesOnly)
    {
        size_t n = 0;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator();
             it.increment(ec)) {
            n += !filesOnly || it->is_regular_file(ec) ? 1 : 0;
        }
        return n;
    }

    std::string m_path;
    std::string m_previous;
    bool m_hadPrevious = false;
};

} // namespace vesk::test
