// The walk over the size groups both lists hold, which every pairing mode runs its steps on,
// and the reports the modes share: pair lines, same pairs, and deletions that did not happen.

#include "engine/PairingContext.h"

#include "archive/IArchiveBackend.h"
#include "engine/ChecksumsAhead.h"
#include "model/IVeskHost.h"
#include "text/ProgramTexts.h"

#include <algorithm>
#include <vector>

namespace vesk {

void PairingContext::logPair(const PairRecord& pair)
{
    if (m_engine.m_host && m_engine.reportPairLines) {
        m_engine.m_host->logPair(*pair.keep, *pair.other);
    }
}

void PairingContext::addSamePair(const PairRecord& pair)
{
    if (m_engine.m_host) {
        m_engine.m_host->addSamePair(pair);
    }
}

bool PairingContext::confirmDeletion(const std::string& question)
{
    const Answer answer = m_engine.m_host->askYesNoCancel(question);
    if (answer == Answer::Cancel) {
        stopRun();
    }
    return answer == Answer::Yes;
}

void PairingContext::reportNotDeleted(SafeDelete outcome,
                                      std::string_view victim,
                                      std::string_view keep,
                                      const std::string& error)
{
    std::string line;
    switch (outcome) {
    case SafeDelete::Deleted:
    case SafeDelete::SameFile:
        return; // nothing to report: deleted, or one file met twice
    case SafeDelete::MayBeOneFile:
        line = programTextOf(ProgramText::NotDeletedMayBeOneFile, victim, keep);
        break;
    case SafeDelete::VictimChanged:
        line = programTextOf(ProgramText::NotDeletedChanged, victim);
        break;
    case SafeDelete::TwinChanged:
        line = programTextOf(ProgramText::NotDeletedTwinChanged, victim, keep);
        break;
    case SafeDelete::Failed:
        line = programTextOf(ProgramText::DeleteFailed, victim, error);
        break;
    }
    noteNotDeleted(std::move(line));
}

void PairingContext::noteNotDeleted(std::string line)
{
    log(line);
    ++m_engine.m_notDeletedCount;
    if (m_engine.m_notDeletedLines.size() < CompareEngine::kNotDeletedLinesKept) {
        m_engine.m_notDeletedLines.push_back(std::move(line));
    }
}

void PairingContext::walkCommonGroups(const GroupStep& step)
{
    CompareEngine& engine = m_engine;
    engine.m_comparisonsDone = 0;
    std::unique_ptr<ChecksumsAhead> ahead = shortcuts().checksums ? checksumsAhead() : nullptr;
    size_t nextAhead = 0;
    // Members extracted for whole archives are kept for one group step only.
    IArchiveBackend& backend = archiveBackend();
    uint32_t skippedSincePublish = 0;
    engine.forEachCommonGroup([&](const CommonGroup& common) {
        const uint64_t size = common.size;
        if (passesOver(common)) {
            // Its one counted comparison is done. (Most files of a big tree are alone in their
            // size; copying each into a group of its own cost more than the rest of the
            // pairing.)
            engine.m_comparisonsDone = engine.m_comparisonsDone
                                       + static_cast<uint64_t>(common.source.count)
                                             * static_cast<uint64_t>(common.source.count);
            if (++skippedSincePublish >= 4096) {
                skippedSincePublish = 0;
                engine.publishProgress();
            }
            return;
        }
        engine.m_currentSize = size;
        // The pairs of the group, as countComparisons counted them.
        const uint64_t groupStart = engine.m_comparisonsDone;
        const uint64_t groupPairs =
            static_cast<uint64_t>(common.dest.count) * static_cast<uint64_t>(common.source.count);
        engine.m_worker.comparer().prepareGroup(size, common.dest.count + 1);
        if (ahead && nextAhead < ahead->size() && ahead->keyAt(nextAhead) == size) {
            ahead->reach(nextAhead++, engine.m_worker.checksums());
            reportLeftOut(common);
        }
        CommonGroup group = common;
        if (engine.m_destMirrorsSource) {
            group.dest = mirrorSourceGroup(common.source);
        }
        step(group);
        backend.clearMemberCache();
        if (engine.m_destMirrorsSource) {
            dropMirroredGroup(common.source);
        }
        // Pairs never looked at (entries deleted or left out on the way) are done as well.
        if (!engine.m_stop.requested()) {
            engine.m_comparisonsDone =
                std::max<uint64_t>(engine.m_comparisonsDone, groupStart + groupPairs);
            engine.publishProgress();
        }
    });
}

bool PairingContext::passesOver(const CommonGroup& group) const
{
    return m_engine.m_destMirrorsSource && group.source.count < 2;
}

SizeGroup PairingContext::mirrorSourceGroup(const SizeGroup& source)
{
    FileList& copies = m_engine.m_destList;
    copies.clear();
    // A copy goes in front of its group, so copying in group order gives the destination group
    // the order a copy of the whole list would give it. The checksums come along; so do the
    // heads read for this group.
    for (FileEntry& e : source.activeEntries()) {
        copies.appendCopy(source.size, e).headCache = e.headCache;
    }
    const SizeGroup* group = copies.findGroup(source.size);
    return group ? *group : SizeGroup{source.size, 0, nullptr};
}

void PairingContext::dropMirroredGroup(const SizeGroup& source)
{
    // Nothing may keep pointing at the copies: the current pair shows the copy's original (the
    // source entry of the same path) instead, and the known-equal lists go with the group.
    {
        // Under the engine lock, so a progress reader on another thread is never left holding
        // a copy's address.
        MutexLock lock(m_engine.m_lock);
        const FileEntry* current = m_engine.m_currentDest.load();
        for (FileEntry& e : source.entries()) {
            e.dropKnownEqual();
            if (current && e.path == current->path) {
                m_engine.m_currentDest = &e;
                current = nullptr;
            }
        }
    }
    m_engine.m_destList.clear();
}

namespace {

// Whether both groups list one and the same plain file and nothing else (every file of a
// unique size, when both sides are one set of folders): such a group has nothing to read.
bool oneFileOnly(const FileEntry* sourceHead, const FileEntry* destHead)
{
    const FileEntry* first = sourceHead;
    if (!first || !first->isPlainFile()) {
        return false;
    }
    for (const FileEntry* head : {sourceHead, destHead}) {
        for (const FileEntry* e = head; e; e = e->next) {
            if (!e->isPlainFile() || e->device != first->device || e->inode != first->inode) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

std::unique_ptr<ChecksumsAhead> PairingContext::checksumsAhead()
{
    // The groups whose checksums the walk will want, in walk order. A mirrored destination
    // group will be a copy of the source group: preparing the source group as both sides gives
    // the copies' checksums and the same full-CRC decisions.
    std::vector<ChecksumsAhead::Group> groups;
    m_engine.forEachCommonGroup([&](const CommonGroup& group) {
        if (!passesOver(group) && !oneFileOnly(group.source.first, group.dest.first)) {
            groups.push_back({group.source.first, group.dest.first, group.size});
        }
    });
    const int wanted = shortcuts().checksumHelpers;
    const unsigned helpers =
        wanted >= 0 ? static_cast<unsigned>(wanted) : ChecksumsAhead::helpersForThisMachine();
    return std::make_unique<ChecksumsAhead>(std::move(groups), m_engine.m_worker.record(), helpers);
}

void PairingContext::reportLeftOut(const CommonGroup& group)
{
    // The checksum pass (on helper threads, which have no host) takes files it cannot read out
    // of the pairing: each is reported here, once per path, before the group is paired.
    std::vector<std::string_view> reported;
    FileEntry* heads[] = {group.source.first,
                          m_engine.m_destMirrorsSource ? nullptr : group.dest.first};
    for (FileEntry* head : heads) {
        for (FileEntry* e = head; e; e = e->next) {
            if (e->leftOut == 0
                || std::any_of(reported.begin(), reported.end(), [e](std::string_view path) {
                       return path == e->path;
                   })) {
                continue;
            }
            reported.push_back(e->path);
            log(ContentComparer::leftOutLine(*e));
        }
    }
}

} // namespace vesk
