#include "engine/CompareEngine.h"

#include "archive/TempFolder.h"
#include "base/Ascii.h"
#include "engine/PairingModes.h"
#include "files/EmptyFolders.h"
#include "model/IVeskHost.h"
#include "model/TimeText.h"
#include "text/MessageIds.h"
#include "text/Messages.h"
#include "text/ProgramTexts.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <thread>

namespace vesk {

CompareEngine::CompareEngine()
{
    m_worker.setStopToken(m_stop);
    publishProgress();
}

CompareEngine::~CompareEngine() = default;

void CompareEngine::log(const std::string& line)
{
    if (m_host) {
        m_host->log(line);
    }
}

void CompareEngine::setPhase(int32_t phase)
{
    m_phase = phase;
    publishProgress();
}

void CompareEngine::publishProgress()
{
    // Loaded under the lock: the walk swaps a pointer to an entry it is about to free under it.
    MutexLock lock(m_lock);
    FileEntry* source = m_currentSource.load();
    FileEntry* dest = m_currentDest.load();
    m_published.phase = m_phase;
    m_published.activity = m_worker.comparer().activity();
    m_published.bytesCompared = m_worker.comparer().bytesCompared();
    m_published.sourceCount = m_sourceList.total();
    m_published.destCount = destTotal();
    m_published.currentSize = m_currentSize;
    m_published.comparisonsDone = m_comparisonsDone;
    m_published.comparisonsTotal = m_comparisonsTotal;
    m_published.stopRequested = m_stop.requested();
    m_published.startTime = LocalClock::time_point(LocalClock::duration(m_startTicks.load()));
    if (source) {
        m_published.sourceName = source->path;
    }
    if (dest) {
        m_published.destName = dest->path;
    }
}

ProgressSnapshot CompareEngine::readProgress() const
{
    MutexLock lock(m_lock);
    return m_published;
}

void CompareEngine::reportScanCount(int32_t count)
{
    const int32_t phase = m_phase;
    MutexLock lock(m_lock);
    if (phase == kPhaseScanningSource) {
        m_published.sourceCount = count;
    } else if (phase == kPhaseScanningDestination) {
        m_published.destCount = count;
    }
    m_published.phase = phase;
}

void CompareEngine::resetCurrentPair()
{
    m_currentSource = nullptr;
    m_currentDest = nullptr;
    MutexLock lock(m_lock);
    m_published.sourceName.clear();
    m_published.destName.clear();
}

void CompareEngine::releaseResults()
{
    resetCurrentPair();
    m_sourceList.clear();
    m_destList.clear();
}

void CompareEngine::requestStop()
{
    if (!phaseIsRunning(m_phase)) {
        return;
    }
    stopRun();
}

void CompareEngine::stopRun()
{
    m_stop.request();
    publishProgress();
}

bool CompareEngine::allocateCompareBuffer(uint64_t bytes)
{
    return m_worker.comparer().allocateBuffer(bytes);
}

void CompareEngine::prepareStart()
{
    m_stop.reset();
    {
        MutexLock lock(m_lock);
        m_published.sourceName.clear();
        m_published.destName.clear();
    }
    setPhase(kPhaseScanningSource);
}

void CompareEngine::forEachCommonGroup(const std::function<void(const CommonGroup& group)>& visit)
{
    auto source = m_sourceList.groupsBySize().begin();
    if (m_destMirrorsSource) {
        // The destination list only ever holds the copy of the group being visited.
        for (; source != std::default_sentinel && !m_stop.requested(); ++source) {
            visit(CommonGroup{source->size, *source, *source});
        }
        return;
    }
    auto dest = m_destList.groupsBySize().begin();
    while (source != std::default_sentinel && dest != std::default_sentinel
           && !m_stop.requested()) {
        if (source->size == dest->size) {
            visit(CommonGroup{source->size, *source, *dest});
            ++source;
            ++dest;
        } else if (source->size < dest->size) {
            ++source;
        } else {
            ++dest;
        }
    }
}

void CompareEngine::countComparisons()
{
    uint64_t total = 0;
    forEachCommonGroup([&](const CommonGroup& group) {
        total +=
            static_cast<uint64_t>(group.dest.count) * static_cast<uint64_t>(group.source.count);
    });
    m_comparisonsTotal = total;
}

void CompareEngine::finishSound()
{
    if (!m_soundPlayer) {
        return;
    }
    if (equalsIgnoreAsciiCase(m_job.finishSound, "beep")) {
        m_soundPlayer->beep(1000, 1000);
    } else {
        m_soundPlayer->playFileAsync(m_job.finishSound);
    }
}

void CompareEngine::runJob()
{
    const CompareJob& job = m_job;
    const bool searchSource = job.searchesArchives(kSource);
    // With the same options the destination list is a copy of the source list, so it holds what
    // the source scan made of archives whatever the destination's own types say.
    const bool searchDest = job.sameOptions ? searchSource : job.searchesArchives(kDestination);

    // Should the run end in an exception, its temporary files still go (step 17).
    struct CleanUpOnUnwind
    {
        int exceptions = std::uncaught_exceptions();
        ~CleanUpOnUnwind()
        {
            if (std::uncaught_exceptions() > exceptions) {
                try {
                    cleanUpTemporaryFiles();
                } catch (...) {
                }
            }
        }
    } cleanUpOnUnwind;

    // 1. Forget the previous run's pair and deleted archives.
    resetCurrentPair();
    m_deletedArchiveQueue.clear();
    m_deletedPairQueue.clear();
    m_worker.record().forgetArchiveListings();
    m_notDeletedCount = 0;
    m_notDeletedLines.clear();
    m_comparisonsDone = 0;
    m_comparisonsTotal = 0;
    m_currentSize = 0;
    m_destMirrorsSource = false;

    // 2. Run settings of the FileWorker.
    m_worker.deleter().useTrash = job.useTrash;
    m_worker.setIncludeSfx(job.arcIncludeSfx);
    m_worker.setWholeArchives(searchSource && searchDest && !job.arcMembersIndividually);
    m_worker.record().setLocalOffset(localUtcOffset(LocalClock::now()));
    m_worker.folderHandles().clear();
    m_worker.record().setFolderHandles(shortcuts.folderHandles ? &m_worker.folderHandles()
                                                               : nullptr);
    m_worker.setScanHelper(shortcuts.scanHelper > 0 ? FileWorker::ScanHelper::Always
                           : shortcuts.scanHelper < 0 && std::thread::hardware_concurrency() > 1
                               ? FileWorker::ScanHelper::WhenWorthIt
                               : FileWorker::ScanHelper::Never);

    // 3-4. Scanning the source starts now.
    m_phase = kPhaseScanningSource;
    m_startTicks = LocalClock::now().time_since_epoch().count();
    publishProgress();
    const auto start = LocalClock::time_point(LocalClock::duration(m_startTicks.load()));
    log(messageText(MessageId::kStarted, dateTimeText(start)));

    // 5. A run that searches archives needs its work folders; without them it ends at once.
    m_workFolders = {};
    if ((searchSource || searchDest) && !prepareWorkFolders(m_workFolders, m_host)) {
        finishRun(start);
        return;
    }

    // 6. The folders of both sides.
    log(messageText(MessageId::kSourceFolders));
    for (const std::string& folder : job.sourceFolders) {
        log(folder);
    }
    log(messageText(MessageId::kDestFolders));
    for (const std::string& folder : job.destFolders) {
        log(folder);
    }
    log(messageText(MessageId::kStartingSearch));

    // 7-8. Scan the source. A folder that cannot be listed (a disk not mounted) is logged and
    // skipped; a side none of whose folders can be listed ends the run before anything is
    // compared or deleted.
    resetCurrentPair();
    m_sourceList.clear();
    m_destList.clear();
    m_worker.setScanSettings(ScanSettings::ofSide(job, kSource));
    if (m_worker.scanFolders(job.sourceFolders, m_sourceList) == 0 && !m_stop.requested()) {
        log(programTextOf(ProgramText::NoSourceFolderReadable));
        finishRun(start, false);
        return;
    }

    if (!m_stop.requested()) {
        // 9-11. Count the source, then fill the destination.
        log(messageText(MessageId::kFoundSource, std::to_string(m_sourceList.total())));
        setPhase(kPhaseScanningDestination);
        m_worker.setScanSettings(ScanSettings::ofSide(job, kDestination));
        if (job.sameOptions) {
            // Plain files are paired group by group against copies made as each group comes
            // up; the archive modes walk a copy of the whole list.
            m_destMirrorsSource = !searchSource && shortcuts.copyGroupByGroup;
            if (!m_destMirrorsSource) {
                for (const SizeGroup& group : m_sourceList.groupsBySize()) {
                    for (const FileEntry& e : group.activeEntries()) {
                        m_destList.appendCopy(group.size, e);
                    }
                }
            }
            MutexLock lock(m_lock);
            m_published.destCount = destTotal();
        } else if (m_worker.scanFolders(job.destFolders, m_destList) == 0 && !m_stop.requested()) {
            log(programTextOf(ProgramText::NoDestFolderReadable));
            finishRun(start, false);
            return;
        }

        // 12. Count the destination.
        m_worker.setIgnoreArchiveErrors(job.arcIgnoreErrors);
        if (!m_stop.requested()) {
            log(messageText(MessageId::kFoundDest, std::to_string(destTotal())));

            // 13-15. Comparing begins.
            m_sourceSideIsFile = true;
            setPhase(kPhaseComparing);
            if (m_sourceList.total() >= 1 && destTotal() >= 1) {
                // 15-16. Count, then pair with the mode the two sides call for.
                countComparisons();
                publishProgress();
                runPairing(searchSource, searchDest);
            }
        }
    }
    finishRun(start);
}

void CompareEngine::runPairing(bool searchSource, bool searchDest)
{
    std::unique_ptr<PairingMode> mode;
    if (searchSource && !searchDest) {
        mode = std::make_unique<SourceArchivePairing>();
    } else if (!searchSource && searchDest) {
        mode = std::make_unique<DestinationArchivePairing>();
    } else if (searchSource && m_job.arcMembersIndividually) {
        mode = std::make_unique<MemberPairing>();
    } else {
        // Plain files, or whole archives paired like files.
        mode = std::make_unique<PlainFilePairing>();
    }
    PairingContext context(*this, mode->style());
    mode->run(context);
    if (!mode->keptCopiesAreFiles()) {
        m_sourceSideIsFile = false;
        publishProgress();
    }
}

void CompareEngine::finishRun(LocalClock::time_point start, bool searched)
{
    const CompareJob& job = m_job;
    // 17. Every temporary file of the run goes, however it ended.
    cleanUpTemporaryFiles();
    m_workFolders = {};
    // The folder handles go too, so no folder of the run stays open (a disk could not be
    // unmounted); a later read opens again what it needs.
    m_worker.folderHandles().clear();

    // 18. Offer to remove destination folders left empty.
    // Never a folder the user named as a root of either side.
    std::vector<std::string> namedFolders = job.sourceFolders;
    namedFolders.insert(namedFolders.end(), job.destFolders.begin(), job.destFolders.end());
    EmptyFolders emptyFolders(m_worker.scanSettings(), m_stop);
    if (searched && !m_stop.requested() && job.deleteEmptyFolders
        && emptyFolders.hasEmptySubfolder(job.destFolders, namedFolders) && m_host
        && m_host->askDeleteEmptyFolders() == Answer::Yes) {
        emptyFolders.removeEmptySubfolders(job.destFolders, namedFolders);
    }

    // 18-19. The closing lines.
    const MessageId closingWord = m_stop.requested() ? MessageId::kStopped : MessageId::kFinished;
    const auto end = LocalClock::now();
    log(messageText(MessageId::kClosingLine, messageText(closingWord), dateTimeText(end)));
    log(messageText(MessageId::kElapsedTime, elapsedText(end - start)));

    // 20. The finish sound plays after a stop too.
    finishSound();

    // 21. The lists stay filled for the window's lists.
    setPhase(m_stop.requested() ? kPhaseStopped : kPhaseFinished);
}

} // namespace vesk
