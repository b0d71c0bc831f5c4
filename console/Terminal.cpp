#include "console/Terminal.h"

#include "console/StopSignals.h"
#include "engine/IVeskHost.h"
#include "engine/TimeText.h"
#include "settings/AsciiText.h"
#include "settings/Messages.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vesk {

namespace {

constexpr int kMsgSearching = 138;
constexpr int kMsgProgress = 115;
constexpr int kMsgComparing = 139;
constexpr int kMsgComparingPair = 140;
constexpr int kMsgComparingPercent = 141;
constexpr int kMsgStopping = 142;
constexpr int kMsgDialogCaption = 151;
constexpr int kMsgFolderLabel = 152;
constexpr int kMsgFileLabel = 153;
constexpr int kMsgModifiedLabel = 154;
constexpr int kMsgComparedEqual = 155;
constexpr int kMsgWhichToDelete = 156;
constexpr int kMsgDeleteButton = 126;
constexpr int kMsgKeepBoth = 157;
constexpr int kMsgCancel = 158;

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

bool isOneOf(std::string_view answer, std::string_view shortForm, std::string_view longForm)
{
    return equalsIgnoreAsciiCase(answer, shortForm) || equalsIgnoreAsciiCase(answer, longForm);
}

// Decodes the UTF-8 character at `pos`; `length` is set to its byte count (1 for a byte that
// does not start a valid sequence, which is then shown as one column).
uint32_t decodeAt(std::string_view text, size_t pos, size_t& length)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    size_t count = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (count == 1 || pos + count > text.size()) {
        length = 1;
        return lead;
    }
    uint32_t cp = lead & (0xFF >> (count + 1));
    for (size_t i = 1; i < count; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            length = 1;
            return lead;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    length = count;
    return cp;
}

size_t columnsOf(uint32_t cp)
{
    if (cp < 0x1100) {
        return 1;
    }
    if (cp >= 0xFF61 && cp <= 0xFFDC) {
        return 1; // half-width katakana and Hangul
    }
    const bool wide = (cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF && cp != 0x303F)
                      || (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF)
                      || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60)
                      || (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1FAFF)
                      || (cp >= 0x20000 && cp <= 0x3FFFD);
    return wide ? 2 : 1;
}

void appendCopy(std::string& out,
                const std::string& label,
                std::string_view name,
                std::string_view folder,
                uint64_t time)
{
    out += label + "\n";
    out += "    " + MessageText(kMsgFileLabel) + " " + std::string(name) + "\n";
    out += "    " + MessageText(kMsgFolderLabel) + " " + std::string(folder) + "\n";
    out += "    " + MessageText(kMsgModifiedLabel) + " " + FileTimeText(time) + "\n";
}

} // namespace

ReadOutcome readAnswerLine(int fd, std::string& line)
{
    line.clear();
    for (;;) {
        if (stopSignalPending()) {
            return ReadOutcome::Interrupted;
        }
        pollfd p = {fd, POLLIN, 0};
        // A signal interrupts the wait; the timeout covers one that arrives just before it.
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR) {
            return ReadOutcome::EndOfInput;
        }
        if (ready <= 0) {
            continue;
        }
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return ReadOutcome::EndOfInput;
        }
        if (got == 0) {
            return ReadOutcome::EndOfInput;
        }
        if (c == '\n') {
            return ReadOutcome::Line;
        }
        line += c;
    }
}

std::optional<int> parseYesNoAnswer(std::string_view line, bool withCancel)
{
    const std::string_view answer = trimBlanks(line);
    if (isOneOf(answer, "y", "yes")) {
        return kAnswerYes;
    }
    if (isOneOf(answer, "n", "no")) {
        return kAnswerNo;
    }
    if (withCancel && isOneOf(answer, "c", "cancel")) {
        return kAnswerCancel;
    }
    return std::nullopt;
}

std::optional<int> parseDeleteAnswer(std::string_view line)
{
    const std::string_view answer = trimBlanks(line);
    if (answer == "1") {
        return 1;
    }
    if (answer == "2") {
        return 6;
    }
    if (answer.empty() || isOneOf(answer, "k", "keep")) {
        return 7;
    }
    if (isOneOf(answer, "c", "cancel")) {
        return 2;
    }
    return std::nullopt;
}

std::string deleteChoiceText(const DeleteChoice& choice)
{
    std::string out = "[" + MessageText(kMsgDialogCaption) + "]\n";
    out += MessageText(kMsgComparedEqual) + "\n";
    out += MessageText(kMsgWhichToDelete) + "\n";
    appendCopy(out, "1)", choice.KeepName, choice.KeepFolder, choice.KeepTime);
    appendCopy(out, "2)", choice.DeleteName, choice.DeleteFolder, choice.DeleteTime);
    const std::string del = MessageText(kMsgDeleteButton);
    out += "[1] " + del + " 1)  [2] " + del + " 2)  [k] " + MessageText(kMsgKeepBoth) + "  [c] "
           + MessageText(kMsgCancel) + " (Enter: k)? ";
    return out;
}

std::string yesNoPrompt(bool withCancel)
{
    return withCancel ? "[y]es/[n]o/[c]ancel? " : "[y]es/[n]o? ";
}

std::string progressText(const ProgressSnapshot& progress, LocalClock::time_point now)
{
    if (!phaseIsRunning(progress.Phase)) {
        return {};
    }
    const bool started =
        progress.StartTime.time_since_epoch().count() != 0 && progress.StartTime <= now;
    std::string out = ElapsedText(started ? now - progress.StartTime : LocalClock::duration{});
    out += "  ";
    if (progress.StopRequested) {
        return out + MessageText(kMsgStopping);
    }
    if (progress.Phase != kPhaseComparing) {
        const int32_t count =
            progress.Phase == kPhaseScanningSource ? progress.SourceCount : progress.DestCount;
        return out
               + (count == 0 ? MessageText(kMsgProgress)
                             : MessageText(kMsgSearching, std::to_string(count)));
    }
    if (progress.ComparisonsTotal != 0) {
        const uint64_t done = progress.ComparisonsDone;
        const uint64_t total = progress.ComparisonsTotal;
        out += std::to_string(done) + "/" + std::to_string(total) + " "
               + std::to_string(done >= total ? 100 : done * 100 / total) + "%  ";
    }
    if (progress.SourceName.empty() && progress.DestName.empty()) {
        return out + MessageText(kMsgComparing);
    }
    if (progress.BytesCompared != 0 && progress.CurrentSize > 10000) {
        uint64_t percent =
            progress.BytesCompared / progress.CurrentSize * 100
            + ((progress.BytesCompared % progress.CurrentSize) * 100 + progress.CurrentSize - 1)
                  / progress.CurrentSize;
        if (percent != 0) {
            percent = percent > 100 ? 100 : percent;
            return out
                   + MessageText(kMsgComparingPercent,
                                 std::to_string(percent),
                                 progress.SourceName,
                                 progress.DestName);
        }
    }
    return out + MessageText(kMsgComparingPair, progress.SourceName, progress.DestName);
}

std::string fitToColumns(std::string_view text, size_t columns)
{
    std::string out;
    size_t used = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t length = 1;
        const uint32_t cp = decodeAt(text, pos, length);
        const size_t width = length == 1 ? 1 : columnsOf(cp);
        if (used + width > columns) {
            break;
        }
        const auto first = static_cast<unsigned char>(text[pos]);
        if (length == 1 && (first < 0x20 || first == 0x7F)) {
            out += '?';
        } else {
            out.append(text.substr(pos, length));
        }
        used += width;
        pos += length;
    }
    return out;
}

} // namespace vesk
