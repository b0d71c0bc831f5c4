#pragma once

// The libarchive functions the archive backend calls, looked up when an archive is first
// opened rather than linked (files/LazyLibrary.h): a run that reads no archive never loads
// libarchive and the libraries it pulls in. Each entry has the type the libarchive headers
// declare, so every call is checked as a direct call would be.

#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace vesk {

#define VESK_LIBARCHIVE_FUNCTIONS(X)                                                               \
    X(archive_entry_filetype)                                                                      \
    X(archive_entry_hardlink)                                                                      \
    X(archive_entry_pathname)                                                                      \
    X(archive_entry_size)                                                                          \
    X(archive_entry_size_is_set)                                                                   \
    X(archive_filter_code)                                                                         \
    X(archive_filter_count)                                                                        \
    X(archive_read_data)                                                                           \
    X(archive_read_free)                                                                           \
    X(archive_read_header_position)                                                                \
    X(archive_read_new)                                                                            \
    X(archive_read_next_header)                                                                    \
    X(archive_read_open1)                                                                          \
    X(archive_read_set_callback_data)                                                              \
    X(archive_read_set_read_callback)                                                              \
    X(archive_read_set_seek_callback)                                                              \
    X(archive_read_set_skip_callback)                                                              \
    X(archive_read_support_filter_bzip2)                                                           \
    X(archive_read_support_filter_gzip)                                                            \
    X(archive_read_support_filter_xz)                                                              \
    X(archive_read_support_format_7zip)                                                            \
    X(archive_read_support_format_cab)                                                             \
    X(archive_read_support_format_lha)                                                             \
    X(archive_read_support_format_rar)                                                             \
    X(archive_read_support_format_rar5)                                                            \
    X(archive_read_support_format_raw)                                                             \
    X(archive_read_support_format_tar)                                                             \
    X(archive_read_support_format_zip)                                                             \
    X(archive_read_support_format_zip_streamable)                                                  \
    X(archive_set_error)

struct LibarchiveApi
{
#define VESK_LIBARCHIVE_ENTRY(name) decltype(&::name) name = nullptr;
    VESK_LIBARCHIVE_FUNCTIONS(VESK_LIBARCHIVE_ENTRY)
#undef VESK_LIBARCHIVE_ENTRY
};

// The soname opened.
inline constexpr const char* kLibarchiveSoname = "libarchive.so.13";

// libarchive's functions, loading the library on the first call (once per process, from any
// thread); null when it or one of the functions is missing. Never retried.
const LibarchiveApi* libarchive();
// Why libarchive() returned null, naming the library; empty when it loaded.
std::string libarchiveError();

// The functions of the library already loaded, for code that runs only once libarchive() has
// returned them (a libarchive reader exists). Ends the program if it has not.
const LibarchiveApi& loadedLibarchive();

} // namespace vesk
