#include "files/Trash.h"

#include "base/LazyLibrary.h"

#include <gio/gio.h>

#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace vesk {

namespace {

// The GIO functions the trash calls, looked up when a file is first trashed rather than linked:
// a run that trashes nothing never loads GIO and the libraries it pulls in. g_object_unref and
// g_error_free live in libraries GIO itself depends on; dlsym finds them through its handle.
#define VESK_GIO_FUNCTIONS(X)                                                                      \
    X(g_error_free)                                                                                \
    X(g_file_new_for_path)                                                                         \
    X(g_file_trash)                                                                                \
    X(g_io_error_quark)                                                                            \
    X(g_object_unref)

struct GioApi
{
#define VESK_GIO_ENTRY(name) decltype(&::name) name = nullptr;
    VESK_GIO_FUNCTIONS(VESK_GIO_ENTRY)
#undef VESK_GIO_ENTRY
};

constexpr const char* kGioSoname = "libgio-2.0.so.0";

LazyLibrary& gioLibrary()
{
#define VESK_GIO_NAME(name) #name,
    static LazyLibrary lib(kGioSoname, {VESK_GIO_FUNCTIONS(VESK_GIO_NAME)});
#undef VESK_GIO_NAME
    return lib;
}

// GIO's functions, loading it on the first call; null when it cannot be loaded.
const GioApi* gio()
{
    static const GioApi* const api = []() -> const GioApi* {
        static GioApi table;
        if (!gioLibrary().load()) {
            return nullptr;
        }
        size_t index = 0;
#define VESK_GIO_BIND(name) bindFunction(table.name, gioLibrary().address(index++));
        VESK_GIO_FUNCTIONS(VESK_GIO_BIND)
#undef VESK_GIO_BIND
        return &table;
    }();
    return api;
}

struct GObjectUnref
{
    void operator()(void* object) const { gio()->g_object_unref(object); }
};
using UniqueGFile = std::unique_ptr<GFile, GObjectUnref>;

struct GErrorFree
{
    void operator()(GError* error) const { gio()->g_error_free(error); }
};
using UniqueGError = std::unique_ptr<GError, GErrorFree>;

int errnoOf(const GError* error)
{
    if (error->domain != gio()->g_io_error_quark()) {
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

    const GioApi* api = gio();
    if (!api) {
        // Without GIO there is no trash; the file stays, never deleted for good instead.
        return Error{ENOTSUP, "cannot move " + path + " to the trash: " + gioLibrary().error()};
    }
    UniqueGFile file(api->g_file_new_for_path(path.c_str()));
    GError* rawError = nullptr;
    if (api->g_file_trash(file.get(), nullptr, &rawError)) {
        return Success{};
    }
    const UniqueGError error(rawError);
    if (!error) {
        return Error{EIO, path};
    }
    return Error{errnoOf(error.get()), error->message ? error->message : path};
}

Status trashAvailable()
{
    if (!gio()) {
        return Error{ENOTSUP, "the trash cannot be used: " + gioLibrary().error()};
    }
    return Success{};
}

} // namespace vesk
