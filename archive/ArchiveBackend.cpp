#include "archive/IArchiveBackend.h"
#include "archive/LibarchiveBackend.h"
#include "archive/TempFolder.h"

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
    if (!backend) {
        backend = std::make_unique<LibarchiveBackend>();
    }
    std::swap(backendSlot(), backend);
    return backend;
}

} // namespace vesk
