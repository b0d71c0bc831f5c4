#pragma once

// What the console shows on the terminal besides the log: the answers typed to questions, the
// progress line redrawn in place on standard error, and names escaped so that none of their
// bytes acts on the terminal.

#include "model/IVeskHost.h"
#include "model/Records.h"

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

enum class ReadOutcome
{
    Line,       // a line was read (without its line feed)
    EndOfInput, // the input ended before a line feed
    Interrupted // a stop signal arrived while waiting
};

// Reads one line from `fd` byte by byte, checking stopSignalPending between waits (a signal
// wakes the wait), so Ctrl-C during a question does not leave the program waiting.
ReadOutcome readAnswerLine(int fd, std::string& line);

// An answer to a Yes/No(/Cancel) question: "y", "yes", "n", "no", and with `withCancel` "c",
// "cancel", ASCII case ignored, blanks around it ignored; nothing for anything else (the question
// is asked again).
std::optional<Answer> parseYesNoAnswer(std::string_view line, bool withCancel);

// An answer to the delete confirmation: "1" the upper (kept) copy's Delete button
// (WhichToDelete::KeepCopy), "2" the lower copy's (DeleteCopy), "k"/"keep" or an empty line Keep
// both (Neither, the dialog's default button), "c"/"cancel" Cancel (CancelRun); nothing for
// anything else.
std::optional<WhichToDelete> parseDeleteAnswer(std::string_view line);

// The delete confirmation as text: caption, the two introducing lines, then each copy with its
// file name, folder and modification time under the dialog's labels (names escaped as
// terminalText does), and the choices.
std::string deleteChoiceText(const DeleteChoice& choice);
// The prompt of a Yes/No(/Cancel) question.
std::string yesNoPrompt(bool withCancel);

// The progress line for a published record: elapsed time, then while scanning the running
// count, while comparing the comparisons done of the total with their percentage and the
// current pair (with the percentage of a large file's bytes compared), "Stopping…" once a stop
// is pending. Empty when no run is in progress.
std::string progressText(const ProgressSnapshot& progress, LocalClock::time_point now);

// `text` as the terminal may show it: every byte that the terminal would act on instead of
// showing is written as a visible escape, so that a file name cannot move the cursor, change
// colours, clear the screen or start a line of its own. TAB, LF, CR and ESC become "\t", "\n",
// "\r" and "\e", the other C0 controls, DEL and every byte that is not part of well-formed
// UTF-8 become "\xHH" (the byte in two lowercase hex digits), and the C1 controls U+0080 to
// U+009F become "\u0080" to "\u009f". Everything else is copied, a backslash too, so that the
// Windows paths of settings files stay readable.
std::string terminalText(std::string_view text);

// A question or message of the engine as the terminal shows it. When `text` is a text of the
// message table whose template holds line breaks of its own (in either language), with its
// placeholders filled, only what was filled in is escaped as terminalText does, so the message
// keeps its own lines; any other text is escaped whole.
std::string terminalMessage(std::string_view text);

// `text` escaped as terminalText does and cut to at most `columns` terminal columns (wide East
// Asian characters count two), never inside a UTF-8 character or an escape.
std::string fitToColumns(std::string_view text, size_t columns);

} // namespace vesk
