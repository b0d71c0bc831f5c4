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
    if (!e.MemberPath.empty()) {
        return {e.Path, e.MemberPath};
    }
    if (archiveStyle) {
        return splitFolderAndName(e.Path);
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
    pair.keepTime = record.keep->Modified;
    pair.deleteTime = record.other->Modified;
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
    appendPairDescription(out, keep->Path, keep->MemberPath, other->Path, other->MemberPath);
}

} // namespace vesk
