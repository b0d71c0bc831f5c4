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
    std::tie(pair.KeepFolder, pair.KeepName) = folderAndName(*record.Keep, record.ArchiveStyle);
    std::tie(pair.DeleteFolder, pair.DeleteName) =
        folderAndName(*record.Other, record.ArchiveStyle);
    pair.KeepTime = record.Keep->Modified;
    pair.DeleteTime = record.Other->Modified;
    pair.Size = static_cast<int64_t>(record.Size);
    pair.MirrorPair = record.MirrorPair;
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
        out += Text;
        return;
    }
    appendPairDescription(out, Keep->Path, Keep->MemberPath, Other->Path, Other->MemberPath);
}

} // namespace vesk
