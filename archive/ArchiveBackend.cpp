/*
 * Holds the one process-wide archive backend, made on first use as a LibarchiveBackend, and lets
 * callers replace it by object or by kind. Kinds map to the names "libarchive" and "7zip", matched
 * ignoring ASCII case. The current kind comes from the backend's dynamic type, so anything but a
 * SevenZipBackend reads as libarchive.
 */
#include "archive/IArchiveBackend.h"
#include "archive/LibarchiveBackend.h"
#include "archive/SevenZipBackend.h"
#include "archive/TempFolder.h"
#include "base/Ascii.h"

namespace vesk {

namespace {

std::unique_ptr<IArchiveBackend>& backendSlot()
{
    // The temporary folder is made first so that it is destroyed after the backend, whose
    // caches delete their files in it.
    static std::unique_ptr<IArchiveBackend> backend =
        (TempFolder::instance(), std::make_unique<LibarchiveBackend>());
    return backend;
}

} // namespace

IArchiveBackend& archiveBackend()
{
    return *backendSlot();
}

std::unique_ptr<IArchiveBackend> setArchiveBackend(std::unique_ptr<IArchiveBackend> backend)
{
    // A null backend puts the default libarchive one back. The replaced backend is returned, so a
    // reference taken earlier from archiveBackend() stays valid only while the caller keeps it.
    if (!backend) {
        backend = std::make_unique<LibarchiveBackend>();
    }
    std::swap(backendSlot(), backend);
    return backend;
}

std::optional<ArchiveBackendKind> archiveBackendNamed(std::string_view name)
{
    for (ArchiveBackendKind kind : {ArchiveBackendKind::Libarchive, ArchiveBackendKind::SevenZip}) {
        if (equalsIgnoreAsciiCase(name, archiveBackendName(kind))) {
            return kind;
        }
    }
    return std::nullopt;
}

const char* archiveBackendName(ArchiveBackendKind kind)
{
    return kind == ArchiveBackendKind::SevenZip ? "7zip" : "libarchive";
}

ArchiveBackendKind currentArchiveBackendKind()
{
    return dynamic_cast<SevenZipBackend*>(&archiveBackend()) != nullptr
               ? ArchiveBackendKind::SevenZip
               : ArchiveBackendKind::Libarchive;
}

void useArchiveBackend(ArchiveBackendKind kind)
{
    // Returning early keeps the current backend, and whatever it holds, when the kind already
    // matches.
    if (kind == currentArchiveBackendKind()) {
        return;
    }
    if (kind == ArchiveBackendKind::SevenZip) {
        setArchiveBackend(std::make_unique<SevenZipBackend>());
    } else {
        setArchiveBackend(std::make_unique<LibarchiveBackend>());
    }
}

} // namespace vesk
