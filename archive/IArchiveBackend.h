#pragma once

// All access to the contents of archives goes through IArchiveBackend: the scanner lists
// archives through it, the comparison reads members through it. libarchive, loaded when first
// needed, is the default backend (LibarchiveBackend); the 7-Zip library (SevenZipBackend) can
// take its place behind the same interface. There is one backend object in the process, reached
// through archiveBackend().
//
// Archive kinds are those of FileEntry.h: 0 lzh, 1 zip, 2 rar, 3 cab, 4 tar (also gzip-, bzip2-
// and xz-compressed), 5 7z. Member paths use "/" as separator.

#include "model/FileEntry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

class ByteReader;

// One file of an archive listing.
struct ArchiveItem
{
    std::string path;      // path inside the archive, separators "/"
    uint64_t size = 0;     // bytes, as listed
    uint32_t crc = 0;      // CRC-32 as the archive states it; 0 when it states none
    bool crcValid = false; // the archive states a CRC-32 and it is not 0
};

class IArchiveBackend
{
public:
    virtual ~IArchiveBackend() = default;

    // Makes the backend ready; false when it cannot work at all. A backend that loads its
    // library on first use is ready once isLoaded has said so.
    virtual bool load() { return isLoaded(); }
    // Closes the listing and frees every cache.
    virtual void unload() = 0;
    // Whether archives of this kind can be read: one of the six kinds and the backend loaded.
    virtual bool isTypeSupported(int kind) const
    {
        return kind >= 0 && kind < kArchiveKindCount && isLoaded();
    }
    virtual bool isLoaded() const = 0;
    // Why the backend could not be made ready; empty while it is loaded or not yet tried.
    virtual std::string loadError() const = 0;

    // Whether the file opens as an archive of this kind (used for self-extracting candidates).
    virtual bool canOpen(int kind, const std::string& path) = 0;

    // Opens an archive for listing, closing the one open before. False when it cannot be listed.
    virtual bool openArchive(int kind, const std::string& path) = 0;
    // The first, then each next item of the open archive. Only files with a safe path (see
    // isSafeMemberPath) are delivered, each path once; false ends the listing.
    virtual bool firstItem(ArchiveItem& item) = 0;
    virtual bool nextItem(ArchiveItem& item) = 0;
    virtual void closeArchive() = 0;
    // Once firstItem or nextItem has returned false: whether the listing delivered every file of
    // the archive, reaching its end without an error and leaving out nothing but folders and hard
    // links to files it delivered. False while a listing goes on, after closeArchive, and for a
    // backend that cannot tell. Nothing is ever deleted on the strength of a listing that is not
    // complete.
    virtual bool listingComplete() const { return false; }

    // A new reader over the bytes of one member, extracted (or taken from the member cache) into
    // memory or a temporary file; null when the member cannot be extracted. The caller owns the
    // reader and must free it before clearMemberCache runs.
    virtual std::unique_ptr<ByteReader>
    openMemberReader(int kind, const std::string& archivePath, const std::string& memberPath) = 0;

    // Frees the extracted members (after every size-group step and at the end of a run).
    virtual void clearMemberCache() = 0;
    // Frees the extracted members and the unpacked tar streams (end of a run, unload()).
    virtual void clearAllCaches() = 0;
};

// The backend of the process, made on first use and destroyed when the process ends.
IArchiveBackend& archiveBackend();

// Puts another backend in place of the current one and returns the one replaced. Never while a
// run is in progress. A null argument restores a fresh libarchive backend.
std::unique_ptr<IArchiveBackend> setArchiveBackend(std::unique_ptr<IArchiveBackend> backend);

// The backends a user can choose: libarchive (the default) or the 7-Zip library.
enum class ArchiveBackendKind
{
    Libarchive,
    SevenZip
};

// The backend a name chooses: "libarchive" or "7zip", in any case; nullopt for other names.
std::optional<ArchiveBackendKind> archiveBackendNamed(std::string_view name);
const char* archiveBackendName(ArchiveBackendKind kind);

// The kind of the process's backend.
ArchiveBackendKind currentArchiveBackendKind();

// Makes a backend of that kind the process's backend, unless the current one is of that kind
// already. Never while a run is in progress.
void useArchiveBackend(ArchiveBackendKind kind);

} // namespace vesk
