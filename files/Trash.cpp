#include "files/Trash.h"

#include <gio/gio.h>

#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace vesk {

namespace {

struct GObjectUnref
{
    void operator()(void* object) const { g_object_unref(object); }
};
using UniqueGFile = std::unique_ptr<GFile, GObjectUnref>;

struct GErrorFree
{
    void operator()(GError* error) const { g_error_free(error); }
};
using UniqueGError = std::unique_ptr<GError, GErrorFree>;

int errnoOf(const GError* error)
{
    if (error->domain != G_IO_ERROR) {
        return EIO;
    }
    switch (error->code) {
    case G_IO_ERROR_NOT_FOUND:
        return ENOENT;
    case G_IO_ERROR_EXISTS:
        return EEXIST;
    case G_IO_ERROR_IS_DIRECTORY:
        return EISDIR;
    case G_IO_ERROR_NOT_DIRECTORY:
        return ENOTDIR;
    case G_IO_ERROR_PERMISSION_DENIED:
        return EACCES;
    case G_IO_ERROR_NOT_SUPPORTED:
        return ENOTSUP;
    case G_IO_ERROR_NO_SPACE:
        return ENOSPC;
    case G_IO_ERROR_READ_ONLY:
        return EROFS;
    case G_IO_ERROR_FILENAME_TOO_LONG:
        return ENAMETOOLONG;
    case G_IO_ERROR_INVALID_FILENAME:
        return EINVAL;
    case G_IO_ERROR_TOO_MANY_LINKS:
        return ELOOP;
    case G_IO_ERROR_BUSY:
        return EBUSY;
    default:
        return EIO;
    }
}

} // namespace

Status moveToTrash(const std::string& path)
{
    // GIO would trash a folder with everything in it; only files and links are ours to trash.
    // The folder could still appear at the path between this test and GIO's own lstat; GIO
    // then moves it into the trash intact, which loses nothing.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        return errnoError(path);
    }
    if (S_ISDIR(st.st_mode)) {
        return Error{EISDIR, path};
    }

    UniqueGFile file(g_file_new_for_path(path.c_str()));
    GError* rawError = nullptr;
    if (g_file_trash(file.get(), nullptr, &rawError)) {
        return Success{};
    }
    const UniqueGError error(rawError);
    if (!error) {
        return Error{EIO, path};
    }
    return Error{errnoOf(error.get()), error->message ? error->message : path};
}

} // namespace vesk
