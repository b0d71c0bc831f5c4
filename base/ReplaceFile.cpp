/*
 * Replaces a file's whole contents by writing them to a new hidden file in the target's own
 * folder, forcing them to disk and renaming that file over the target. A symbolic link is resolved
 * first, so its target is replaced and the link stays. Once the temporary file exists, every
 * failure goes through fail, which unlinks it.
 */
#include "base/ReplaceFile.h"

#include "base/FileIo.h"
#include "base/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace vesk {

namespace {

// A likely unused name in `folder` for a file that will be renamed to `fileName`. Only the start
// of a long name is used, so that the temporary name stays within the length limit too.
std::string temporaryNameBeside(const std::string& folder, const std::string& fileName)
{
    constexpr size_t kNameStart = 64;
    static thread_local std::mt19937_64 random{std::random_device{}()
                                               ^ static_cast<uint64_t>(::getpid())};
    const uint64_t tag = random();
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 8; ++i) {
        // Each character takes the next 5 bits of the tag mod 36, low bits first, so bits 00111
        // give '7'. Folder "/a" and name "b.txt" give "/a/.b.txt.<8 characters>.tmp".
        suffix += kDigits[(tag >> (i * 5)) % 36];
    }
    return folder + "/." + fileName.substr(0, kNameStart) + "." + suffix + ".tmp";
}

} // namespace

Status replaceFile(const std::string& path, std::string_view content, CreateFolders createFolders)
{
    namespace fs = std::filesystem;
    std::string target = path;
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    const fs::path targetPath(target);
    std::string folder = targetPath.parent_path().string();
    if (folder.empty()) {
        folder = ".";
    }
    if (createFolders == CreateFolders::Yes) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            return Error{ec.value(), folder};
        }
    }

    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        return Error{S_ISDIR(st.st_mode) ? EISDIR : EINVAL, target};
    }

    std::string temporary;
    UniqueFd fd(-1);
    // With O_EXCL, open fails with EEXIST rather than reuse an existing file. Only that error
    // leads to another random name, up to 100 times.
    for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
        temporary = temporaryNameBeside(folder, targetPath.filename().string());
        fd.reset(
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
        if (!fd.valid() && errno != EEXIST) {
            return errnoError(target);
        }
    }
    if (!fd.valid()) {
        return Error{EEXIST, target};
    }

    auto fail = [&temporary](Error error) -> Status {
        ::unlink(temporary.c_str());
        return error;
    };
    // The rename puts this new file in place of the old one, so the old permission bits are copied
    // onto it before anything is written.
    if (exists && ::fchmod(fd.get(), st.st_mode & 07777) != 0) {
        return fail(errnoError(target));
    }
    if (Status written = writeAll(fd.get(), content); !written) {
        return fail(Error{written.error().code, target});
    }
    // fsync comes before rename so the name never points at unwritten data. close is checked
    // because it can report a late write error.
    if (::fsync(fd.get()) != 0 || !fd.close()) {
        return fail(errnoError(target));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return fail(errnoError(target));
    }
    return Success{};
}

} // namespace vesk
