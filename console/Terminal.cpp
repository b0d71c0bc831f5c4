/*
 * Turns bytes into text a terminal shows without acting on it, and reads and parses the answers to
 * questions. appendShown is the step every display function shares: it escapes control bytes,
 * invalid UTF-8 and C1 code points, and reports the columns each shown piece takes, which
 * fitToColumns uses to cut the progress line. terminalMessage keeps a message's own line breaks by
 * matching the text against the message patterns and escaping only the filled-in parts.
 * readAnswerLine polls its descriptor so that a stop signal ends a question.
 */
#include "console/Terminal.h"

#include "base/Ascii.h"
#include "base/Utf8.h"
#include "console/StopSignals.h"
#include "model/IVeskHost.h"
#include "model/TimeText.h"
#include "text/Messages.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vesk {

namespace {

std::string_view trimBlanks(std::string_view text)
{
    // Strips spaces, tabs and carriage returns, so an answer that ends in CR LF or carries blanks
    // still matches.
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

// The code point of a well-formed UTF-8 sequence of 2 to 4 bytes.
uint32_t codePointOf(std::string_view sequence)
{
    // The lead byte keeps 7 minus the length in bits (mask 0x1F for two bytes, 0x0F for three,
    // 0x07 for four), and each continuation byte adds six bits. C3 A9 gives (0x03 << 6) | 0x29 =
    // 0xE9.
    uint32_t cp = static_cast<unsigned char>(sequence[0]) & (0xFFu >> (sequence.size() + 1));
    for (size_t i = 1; i < sequence.size(); ++i) {
        cp = (cp << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
    }
    return cp;
}

size_t columnsOf(uint32_t cp)
{
    // Everything below U+1100 takes one column. Above it, the listed ranges take two columns and
    // everything else takes one.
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

void appendHex(std::string& out, std::string_view prefix, uint32_t value)
{
    constexpr char kDigits[] = "0123456789abcdef";
    out += prefix;
    // Only the low eight bits of value are written, as two lower-case hex digits.
    out += kDigits[(value >> 4) & 0xF];
    out += kDigits[value & 0xF];
}

// Appends the character or byte at `pos` as terminalText shows it; returns the bytes of `text`
// it stands for and sets `columns` to the terminal columns of what was appended.
size_t appendShown(std::string& out, std::string_view text, size_t pos, size_t& columns)
{
    const size_t before = out.size();
    const auto c = static_cast<unsigned char>(text[pos]);
    // ASCII bytes get named escapes for tab, line feed, carriage return and escape, \xNN for the
    // other controls and DEL, and appear as themselves otherwise. Each shown byte takes one
    // column.
    if (c < 0x80) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case 0x1B:
            out += "\\e";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                appendHex(out, "\\x", c);
            } else {
                out += static_cast<char>(c);
            }
        }
        columns = out.size() - before;
        return 1;
    }
    // A byte that starts no valid sequence is shown as \xNN, and only that byte is consumed, so
    // the next byte is tried on its own.
    const size_t length = validUtf8Length(text, pos);
    if (length == 0) {
        appendHex(out, "\\x", c);
        columns = out.size() - before;
        return 1;
    }
    const uint32_t cp = codePointOf(text.substr(pos, length));
    if (cp <= 0x9F) {
        appendHex(out, "\\u00", cp);
        columns = out.size() - before;
    } else {
        out.append(text.substr(pos, length));
        columns = columnsOf(cp);
    }
    return length;
}

bool holdsControlCharacter(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

// `text` as substituteArgs made it from `pattern`, with only the filled-in parts escaped;
// nothing when `text` does not have the shape of `pattern`. The texts before the first and
// after the last placeholder must open and close `text`; each text between two placeholders is
// taken where it first occurs. So every byte shown raw is one of the pattern's own.
std::optional<std::string> escapeFilledIn(std::string_view pattern, std::string_view text)
{
    std::vector<std::string_view> literals;
    size_t from = 0;
    for (size_t pos = 0; pos < pattern.size();) {
        // Placeholders are two bytes long. The pattern is cut into the literal texts around them,
        // which gives one more literal than placeholders.
        if (placeholderAt(pattern, pos) != 0) {
            literals.push_back(pattern.substr(from, pos - from));
            pos += 2;
            from = pos;
        } else {
            ++pos;
        }
    }
    literals.push_back(pattern.substr(from));
    // With no placeholder, the text fits only if it equals the pattern byte for byte, and is then
    // returned unescaped.
    if (literals.size() == 1) {
        return text == pattern ? std::optional<std::string>(text) : std::nullopt;
    }
    const std::string_view first = literals.front();
    const std::string_view last = literals.back();
    // The size test keeps the opening and closing literals from overlapping in a text too short
    // for both.
    if (text.size() < first.size() + last.size() || !text.starts_with(first)
        || !text.ends_with(last)) {
        return std::nullopt;
    }
    // The closing literal is cut off first, so the search for the middle literals cannot find one
    // inside it.
    const std::string_view inner = text.substr(0, text.size() - last.size());
    std::string out(first);
    size_t pos = first.size();
    for (size_t i = 1; i + 1 < literals.size(); ++i) {
        // With literals "x", "\n" and "", the text "xab\ncd" gives "x", then terminalText("ab"),
        // then the raw "\n", then terminalText("cd").
        const size_t at = inner.find(literals[i], pos);
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        out += terminalText(inner.substr(pos, at - pos));
        out += literals[i];
        pos = at + literals[i].size();
    }
    out += terminalText(inner.substr(pos));
    out += last;
    return out;
}

void appendCopy(std::string& out,
                const std::string& label,
                std::string_view name,
                std::string_view folder,
                uint64_t time)
{
    // Name and folder are escaped; the label, the message texts and the formatted time are not.
    out += label + "\n";
    out += "    " + messageText(MessageId::kFileLabel) + " " + terminalText(name) + "\n";
    out += "    " + messageText(MessageId::kFolderLabel) + " " + terminalText(folder) + "\n";
    out += "    " + messageText(MessageId::kModifiedLabel) + " " + fileTimeText(time) + "\n";
}

} // namespace

ReadOutcome readAnswerLine(int fd, std::string& line)
{
    line.clear();
    for (;;) {
        // The flag is only peeked, not taken, so the main loop still sees the signal and stops the
        // run.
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
        // Reads one byte at a time, so nothing after the line feed is taken from the descriptor
        // and the next question starts at the next line.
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
        // The line feed is not stored. A carriage return before it stays in line, and trimBlanks
        // removes it.
        if (c == '\n') {
            return ReadOutcome::Line;
        }
        line += c;
    }
}

std::optional<Answer> parseYesNoAnswer(std::string_view line, bool withCancel)
{
    const std::string_view answer = trimBlanks(line);
    // Letters match in any ASCII case: "Y", "yes" and " YES " all give Yes.
    if (isOneOf(answer, "y", "yes")) {
        return Answer::Yes;
    }
    if (isOneOf(answer, "n", "no")) {
        return Answer::No;
    }
    if (withCancel && isOneOf(answer, "c", "cancel")) {
        return Answer::Cancel;
    }
    return std::nullopt;
}

std::optional<WhichToDelete> parseDeleteAnswer(std::string_view line)
{
    const std::string_view answer = trimBlanks(line);
    // Choice 1 is the keep-side copy that deleteChoiceText lists first, so answering 1 deletes
    // that copy. An empty line gives Neither, the Enter default the prompt shows.
    if (answer == "1") {
        return WhichToDelete::KeepCopy;
    }
    if (answer == "2") {
        return WhichToDelete::DeleteCopy;
    }
    if (answer.empty() || isOneOf(answer, "k", "keep")) {
        return WhichToDelete::Neither;
    }
    if (isOneOf(answer, "c", "cancel")) {
        return WhichToDelete::CancelRun;
    }
    return std::nullopt;
}

std::string deleteChoiceText(const DeleteChoice& choice)
{
    std::string out = "[" + messageText(MessageId::kConfirmDelete) + "]\n";
    out += messageText(MessageId::kComparedEqual) + "\n";
    out += messageText(MessageId::kWhichToDelete) + "\n";
    appendCopy(out, "1)", choice.keepName, choice.keepFolder, choice.keepTime);
    appendCopy(out, "2)", choice.deleteName, choice.deleteFolder, choice.deleteTime);
    const std::string del = messageText(MessageId::kDeleteButton);
    out += "[1] " + del + " 1)  [2] " + del + " 2)  [k] " + messageText(MessageId::kKeepBoth)
           + "  [c] " + messageText(MessageId::kCancel) + " (Enter: k)? ";
    return out;
}

std::string yesNoPrompt(bool withCancel)
{
    return withCancel ? "[y]es/[n]o/[c]ancel? " : "[y]es/[n]o? ";
}

std::string progressText(const ProgressSnapshot& progress, LocalClock::time_point now)
{
    if (!phaseIsRunning(progress.phase)) {
        return {};
    }
    // A zero start time, or one later than now, counts as not started, so the elapsed time shows
    // zero rather than a negative duration.
    const bool started =
        progress.startTime.time_since_epoch().count() != 0 && progress.startTime <= now;
    std::string out = elapsedText(started ? now - progress.startTime : LocalClock::duration{});
    out += "  ";
    if (progress.stopRequested) {
        return out + messageText(MessageId::kStopping);
    }
    if (progress.phase != kPhaseComparing) {
        // While scanning, a count of zero shows the plain progress message instead of a zero
        // count.
        const int32_t count =
            progress.phase == kPhaseScanningSource ? progress.sourceCount : progress.destCount;
        return out
               + (count == 0 ? messageText(MessageId::kVeskProgress)
                             : messageText(MessageId::kSearching, std::to_string(count)));
    }
    if (progress.comparisonsTotal != 0) {
        const uint64_t done = progress.comparisonsDone;
        const uint64_t total = progress.comparisonsTotal;
        // The overall percent is truncated and becomes 100 once done reaches total; 3 of 8 gives
        // 37%.
        out += std::to_string(done) + "/" + std::to_string(total) + " "
               + std::to_string(done >= total ? 100 : done * 100 / total) + "%  ";
    }
    if (progress.sourceName.empty() && progress.destName.empty()) {
        return out + messageText(MessageId::kComparing);
    }
    if (progress.bytesCompared != 0 && progress.currentSize > 10000) {
        // The division is split so that bytesCompared is never multiplied by 100 whole, and the
        // result rounds up: 5000 of 20000 bytes gives 0 * 100 + 25 = 25, and 1 byte of 20001 gives
        // 1. Files of 10000 bytes or less show no percent.
        uint64_t percent =
            progress.bytesCompared / progress.currentSize * 100
            + ((progress.bytesCompared % progress.currentSize) * 100 + progress.currentSize - 1)
                  / progress.currentSize;
        if (percent != 0) {
            // Capped at 100 when more bytes are reported than the file's size.
            percent = percent > 100 ? 100 : percent;
            return out
                   + messageText(MessageId::kComparingPercent,
                                 std::to_string(percent),
                                 progress.sourceName,
                                 progress.destName);
        }
    }
    return out + messageText(MessageId::kComparingPair, progress.sourceName, progress.destName);
}

std::string terminalText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t columns = 0;
    for (size_t pos = 0; pos < text.size();) {
        // The column count appendShown reports is not used here.
        pos += appendShown(out, text, pos, columns);
    }
    return out;
}

std::string terminalMessage(std::string_view text)
{
    // Patterns are tried in both languages, whatever the current one is, and the first pattern
    // whose shape fits decides. If none fits, the whole text is escaped, its line breaks included.
    for (Language language : {Language::English, Language::Japanese}) {
        for (int number = 0; number < kMessageCount; ++number) {
            const std::string_view pattern = messageTextIn(language, *messageIdFromNumber(number));
            if (!holdsControlCharacter(pattern)) {
                continue; // escaping all of the text escapes just what was filled in
            }
            if (std::optional<std::string> shown = escapeFilledIn(pattern, text)) {
                return *std::move(shown);
            }
        }
    }
    return terminalText(text);
}

std::string fitToColumns(std::string_view text, size_t columns)
{
    std::string out;
    std::string piece;
    size_t used = 0;
    for (size_t pos = 0; pos < text.size();) {
        piece.clear();
        size_t width = 0;
        const size_t length = appendShown(piece, text, pos, width);
        // Stops before the first character that would pass the limit, so an escape or a multi-byte
        // character is never split. With 4 columns, "ab", a tab and "c" give "ab\t", the tab's
        // escape taking two columns.
        if (used + width > columns) {
            break;
        }
        out += piece;
        used += width;
        pos += length;
    }
    return out;
}

} // namespace vesk
