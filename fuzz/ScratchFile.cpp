/*
 * Keeps one private temporary folder per process, made under $TMPDIR (or /tmp when unset or empty)
 * on first use and removed with its contents at normal exit. scratchPath joins a name to that
 * folder; writeScratchFile keeps one path per name and rewrites that file each call, aborting on
 * any failure.
 */
#include "fuzz/ScratchFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace vesk::fuzz {

namespace {

// Prints the call, path and errno's text, then aborts, so the run stops as a crash.
[[noreturn]] void fail(const char* what, const std::string& path)
{
    std::perror((std::string(what) + " " + path).c_str());
    std::abort();
}

class ScratchFolder
{
public:
    ScratchFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vesk-fuzz-XXXXXX";
        // mkdtemp fills in the six X's in place, so pattern becomes the created folder's path.
        if (::mkdtemp(pattern.data()) == nullptr) {
            fail("mkdtemp", pattern);
        }
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

ScratchFolder& folder()
{
    // Made on the first call only; its destructor runs at exit.
    static ScratchFolder scratch;
    return scratch;
}

} // namespace

std::string scratchPath(std::string_view name)
{
    return folder().path() + "/" + std::string(name);
}

const std::string& writeScratchFile(std::string_view name, std::string_view bytes)
{
    // Map nodes never move, so each returned reference stays valid; std::less<> lets find take the
    // string_view directly.
    static std::map<std::string, std::string, std::less<>> paths;
    auto found = paths.find(name);
    if (found == paths.end()) {
        found = paths.emplace(std::string(name), scratchPath(name)).first;
    }
    const std::string& path = found->second;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail("open", path);
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    // A write may take fewer bytes than asked, so the loop continues from where it stopped.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) {
            fail("write", path);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    ::close(fd);
    return path;
}

} // namespace vesk::fuzz
