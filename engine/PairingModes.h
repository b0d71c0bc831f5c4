#pragma once

// The four ways a run pairs its two lists, chosen by which sides search inside archives:
//
// - plain files (PlainFilePairing.cpp): plain files, or whole archives paired like files;
// - source archives (SourceArchivePairing.cpp): members of source archives against plain
//   destination files; a destination file found inside a source archive is deleted;
// - destination archives (DestinationArchivePairing.cpp): plain source files against members of
//   destination archives; afterwards an archive every member of which was found on the source
//   is deleted as a whole;
// - member by member (MemberPairing.cpp): members against members, results only.
//
// Each runs its own step on every size group both lists hold (PairingContext::walkCommonGroups)
// and sees the run only through the context. A mode is made for one run.

#include "engine/PairingContext.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesk {

class PairingMode
{
public:
    virtual ~PairingMode() = default;

    // Pairs the lists of the context's run: every identical pair is reported (and deleted,
    // asked about or listed as the job says). Returns when done or when a stop is requested.
    virtual void run(PairingContext& context) = 0;
    // How the records of the mode's pairs show a plain file's folder.
    virtual PairStyle style() const { return PairStyle::Archive; }
    // Whether the kept copy of every pair the mode reports is a plain file.
    virtual bool keptCopiesAreFiles() const { return true; }
};

// Plain files, and whole archives paired like files: every identical pair goes to handleMatch.
class PlainFilePairing final : public PairingMode
{
public:
    void run(PairingContext& context) override;
    PairStyle style() const override { return PairStyle::Plain; }

private:
    class GroupIndex;
    void pairGroup(PairingContext& context, const CommonGroup& group, GroupIndex& index);
    // The classes of identical files of a group, walked in `walkOrder`, as pairs of the copy
    // the rules keep with each other copy (see CompareEngine::reportEveryPair).
    void reportClasses(PairingContext& context,
                       const std::vector<FileEntry*>& walkOrder,
                       GroupIndex& index,
                       uint64_t size);
    // a is the source entry and b the destination entry found identical; a2 is the source
    // list's entry for b's file or null, b2 the destination list's entry for a's file or null.
    // Deletes, asks or queues the pair for the same-files list. Returns the deleted entry, or
    // null when nothing was deleted.
    FileEntry* handleMatch(PairingContext& context,
                           FileEntry* a,
                           FileEntry* b,
                           FileEntry* a2,
                           FileEntry* b2,
                           uint64_t size);
};

// Members of source archives against plain destination files; a destination file found in a
// source archive is deleted (or asked about, or listed). The kept copies are members.
class SourceArchivePairing final : public PairingMode
{
public:
    void run(PairingContext& context) override;
    bool keptCopiesAreFiles() const override { return false; }
};

// Plain source files against members of destination archives; nothing is deleted during the
// pairing, then deleteFullyMatchedArchives unless the run was stopped.
class DestinationArchivePairing final : public PairingMode
{
public:
    void run(PairingContext& context) override;

private:
    // Deletes each destination archive all of whose members were found on the source: only
    // when its listing was complete and took every file, the archive is still the file listed,
    // and the source files its members matched are still as scanned. Deleted archives go to
    // the deleted-archive queue.
    void deleteFullyMatchedArchives(PairingContext& context);

    // Per destination archive, its members matched with the source file each matched and the
    // size.
    struct MemberTwin
    {
        FileEntry* member;
        FileEntry* source;
        uint64_t size;
    };
    std::unordered_map<std::string, std::vector<MemberTwin>> m_memberTwins;
};

// Members of source archives against members of destination archives: results only.
class MemberPairing final : public PairingMode
{
public:
    void run(PairingContext& context) override;
};

} // namespace vesk
