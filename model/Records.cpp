#include "model/Records.h"

#include "base/Paths.h"
#include "model/FileEntry.h"
#include "text/Messages.h"

namespace vesk {

namespace {

// The folder and name a same-files record shows for an entry.
std::pair<std::string, std::string> folderAndName(const FileEntry& e, bool archiveStyle)
{
    // By the member path, not the kind: an archive given up after its member was paired keeps
    // showing the member.
    if (!e.memberPath().empty()) {
        return {e.path.str(), e.memberPath()};
    }
    if (archiveStyle) {
        return splitFolderAndName(e.path);
    }
    return {std::string(e.folder()), std::string(e.fileName())};
}

} // namespace

SamePair samePairOf(const PairRecord& record)
{
    SamePair pair;
    std::tie(pair.keepFolder, pair.keepName) = folderAndName(*record.keep, record.archiveStyle);
    std::tie(pair.deleteFolder, pair.deleteName) =
        folderAndName(*record.other, record.archiveStyle);
    pair.keepTime = record.keep->modified;
    pair.deleteTime = record.other->modified;
    pair.size = static_cast<int64_t>(record.size);
    pair.mirrorPair = record.mirrorPair;
    return pair;
}

std::string LogItem::line() const
{
    std::string out;
    appendTo(out);
    return out;
}

void LogItem::appendTo(std::string& out) const
{
    if (!isPair()) {
        out += text;
        return;
    }
    appendPairDescription(out, keep->path, keep->memberPath(), other->path, other->memberPath());
}

} // namespace vesk
