/*
 * Turns the engine's published progress into what one tick of the progress window shows and does.
 * tick switches on the phase to choose a caption and a percentage. It remembers the last phase, so
 * that an end phase must be read twice before endOf builds the RunEnd. startRun arms the ticker,
 * and after the ending tick, every tick returns an empty view until the next startRun.
 */
#include "ui/model/ProgressTick.h"

#include "model/TimeText.h"
#include "text/Messages.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk {

namespace {

// Any part up to this value can be multiplied by 100 in uint64_t without overflow.
constexpr uint64_t kLargestTimesHundred = std::numeric_limits<uint64_t>::max() / 100;

// part × 100 / whole for part < whole, rounded down or up, without overflowing for any sizes.
uint64_t hundredths(uint64_t part, uint64_t whole, bool roundUp)
{
    // Callers keep part below whole and whole above 0, so the result is at most 100. Example: part
    // 3, whole 7 gives 300 / 7 = 42, with remainder 6, so 43 when rounding up.
    if (part <= kLargestTimesHundred) {
        const uint64_t scaled = part * 100;
        return scaled / whole + (roundUp && scaled % whole != 0 ? 1 : 0);
    }
    // Only for counts beyond 10^17, where a hundredth of a percent no longer matters.
    const long double share = static_cast<long double>(part) * 100 / whole;
    // This branch is reached only for parts above about 1.8 × 10^17.
    return static_cast<uint64_t>(roundUp ? std::ceil(share) : std::floor(share));
}

} // namespace

std::string searchingCaption(int32_t count)
{
    if (count == 0) {
        return messageText(MessageId::kVeskProgress);
    }
    return messageText(MessageId::kSearching, std::to_string(count));
}

std::string comparingCaption(const ProgressSnapshot& snapshot)
{
    if (snapshot.sourceName.empty() && snapshot.destName.empty()) {
        return messageText(MessageId::kComparing);
    }
    // The bytesCompared check keeps the plain pair caption until comparison of the pair has begun.
    // The size check also guarantees a nonzero divisor for hundredths.
    if (snapshot.bytesCompared != 0 && snapshot.currentSize > kPercentMinimumSize) {
        const uint64_t percent =
            snapshot.bytesCompared >= snapshot.currentSize
                ? 100
                : hundredths(snapshot.bytesCompared, snapshot.currentSize, true);
        return messageText(MessageId::kComparingPercent,
                           std::to_string(percent),
                           snapshot.sourceName,
                           snapshot.destName);
    }
    return messageText(MessageId::kComparingPair, snapshot.sourceName, snapshot.destName);
}

int progressPercent(uint64_t done, uint64_t total)
{
    // This also covers total 0, which gives 100 instead of dividing by zero.
    if (done >= total) {
        return 100;
    }
    return static_cast<int>(hundredths(done, total, false));
}

void ProgressTicker::startRun(const RunDisplaySettings& settings, LocalClock::time_point startedAt)
{
    m_settings = settings;
    m_startedAt = startedAt;
    m_stopBlink = false;
    m_running = true;
}

TickView ProgressTicker::startView() const
{
    TickView view;
    view.caption = messageText(MessageId::kSearchingFiles);
    view.progress = 0;
    view.elapsed = elapsedText(LocalClock::duration::zero());
    return view;
}

TickView ProgressTicker::tick(const ProgressSnapshot* snapshot, LocalClock::time_point now)
{
    TickView view;
    if (!m_running) {
        return view;
    }
    // Setting the phase to idle means an end phase read before a null snapshot must be read twice
    // more before it ends the run.
    if (snapshot == nullptr) {
        m_previousPhase = kPhaseIdle;
        return view;
    }
    const int32_t phase = snapshot->phase;
    switch (phase) {
    case kPhaseScanningSource:
        view.caption = searchingCaption(snapshot->sourceCount);
        break;
    case kPhaseScanningDestination:
        view.caption = searchingCaption(snapshot->destCount);
        break;
    case kPhaseComparing:
        if (snapshot->stopRequested) {
            // Blinks at the tick rate: "Stopping…" on one tick, an empty caption on the next.
            view.caption = m_stopBlink ? std::string() : messageText(MessageId::kStopping);
            m_stopBlink = !m_stopBlink;
        } else {
            view.caption = comparingCaption(*snapshot);
        }
        if (snapshot->comparisonsTotal != 0) {
            view.progress = progressPercent(snapshot->comparisonsDone, snapshot->comparisonsTotal);
        }
        break;
    case kPhaseStopped:
    case kPhaseFinished:
        // The first tick that sees the end only drains: the worker may have queued its last
        // items after the progress it published. The second one ends the run.
        if (m_previousPhase == phase) {
            view.end = endOf(phase);
        }
        break;
    default:
        break;
    }
    // The elapsed time stops where it was once a stop is requested.
    if (!snapshot->stopRequested) {
        // Taking the later of the two start times keeps a stale engine start time from the
        // previous run from inflating the elapsed time. While stopRequested is set, elapsed stays
        // empty, so the control keeps its last value.
        view.elapsed = elapsedText(now - std::max(snapshot->startTime, m_startedAt));
    }
    if (view.end) {
        m_running = false;
    } else {
        view.drainQueues = true;
    }
    m_previousPhase = phase;
    return view;
}

RunEnd ProgressTicker::endOf(int32_t phase) const
{
    RunEnd end;
    // The stopped case returns early, so buildDiffList, progressToFull and closeProgram keep their
    // false defaults.
    if (phase == kPhaseStopped) {
        end.kind = RunEndKind::Stopped;
        end.finalCaption = messageText(MessageId::kStoppedCaption);
        end.clearAutoRun = true;
        return end;
    }
    end.kind = RunEndKind::Finished;
    end.buildDiffList = diffListWanted();
    if (end.buildDiffList) {
        end.buildingCaption = messageText(MessageId::kBuildingDifferentFiles);
    }
    end.finalCaption = messageText(MessageId::kFinishedCaption);
    end.progressToFull = true;
    end.closeProgram = m_settings.autoRunMode;
    return end;
}

std::vector<std::string> ProgressTicker::limitLines(size_t sameRows, size_t diffRows) const
{
    std::vector<std::string> lines;
    // The positive-limit check comes before the cast, so a limit of 0 gives no line even with zero
    // rows.
    if (m_settings.sameListLimit > 0 && sameRows >= static_cast<size_t>(m_settings.sameListLimit)) {
        lines.push_back(messageText(MessageId::kSameFilesLimitReached,
                                    std::to_string(m_settings.sameListLimit)));
    }
    if (m_settings.diffListLimit > 0 && diffRows >= static_cast<size_t>(m_settings.diffListLimit)) {
        lines.push_back(messageText(MessageId::kDifferentFilesLimitReached,
                                    std::to_string(m_settings.diffListLimit)));
    }
    return lines;
}

} // namespace vesk
