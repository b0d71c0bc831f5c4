#include "files/FileWorker.h"

#include "engine/IVeskHost.h"
#include "engine/MessageIds.h"
#include "settings/Messages.h"

namespace vesk {

void FileWorker::logLine(const std::string& text)
{
    if (Host) {
        Host->Log(text);
    }
}

void FileWorker::AddArchive(const std::string& path,
                            FileList& /*list*/,
                            uint64_t /*modified*/,
                            uint64_t /*device*/,
                            uint64_t /*inode*/)
{
    // No archive backend is loaded in this build, so no archive can be opened: say so for
    // every archive the side would have searched, as for any archive that cannot be opened.
    const int kind = ArchiveKindOf(path);
    if (kind >= 0) {
        logLine(MessageText(kMsgCannotOpenArchive, path));
    }
}

} // namespace vesk
