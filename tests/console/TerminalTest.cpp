/*
 * Checks the console's terminal side: parsing typed answers to yes/no and delete questions,
 * reading answer lines from a file descriptor, the text of the delete dialog and of the progress
 * line, and the escaping that keeps names from acting on the terminal. Texts depend on the current
 * language, so tests that compare exact wording call setCurrentLanguage(Language::English) first.
 * Escaping is checked at three levels: fitToColumns cuts a text to a column width, terminalText
 * escapes a whole string, and terminalMessage escapes only the values filled into a message of the
 * table.
 */
#include "console/Terminal.h"

#include "model/IVeskHost.h"
#include "tests/support/AnswerPrinters.h"
#include "text/MessageIds.h"
#include "text/Messages.h"
#include "text/ProgramTexts.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

// Case, surrounding spaces and a trailing CR are ignored; cancel is accepted only when withCancel
// is true, so "c" without it gives nullopt, as do an empty line and a longer word.
TEST(TerminalTest, YesNoAnswers)
{
    struct Case
    {
        std::string line;
        bool withCancel;
        std::optional<Answer> expected;
    };
    const Case cases[] = {
        {"y", true, Answer::Yes},
        {" YES ", false, Answer::Yes},
        {"n", true, Answer::No},
        {"No\r", false, Answer::No},
        {"c", true, Answer::Cancel},
        {"Cancel", true, Answer::Cancel},
        {"c", false, std::nullopt},
        {"", true, std::nullopt},
        {"yess", true, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseYesNoAnswer(c.line, c.withCancel), c.expected) << c.line;
    }
}

// "1" and "2" pick the dialog's first or second choice, "k", "keep" or an empty line keep both,
// "c" or "cancel" stop the run, and anything else gives nullopt.
TEST(TerminalTest, DeleteDialogAnswers)
{
    struct Case
    {
        std::string line;
        std::optional<WhichToDelete> expected;
    };
    const Case cases[] = {
        {"1", WhichToDelete::KeepCopy},
        {"2", WhichToDelete::DeleteCopy},
        {"k", WhichToDelete::Neither},
        {"KEEP", WhichToDelete::Neither},
        {"", WhichToDelete::Neither}, // Enter keeps both, as the dialog's default button does
        {"c", WhichToDelete::CancelRun},
        {"cancel", WhichToDelete::CancelRun},
        {"3", std::nullopt},
        {"y", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseDeleteAnswer(c.line), c.expected) << c.line;
    }
}

// The write end is closed after writing, so the reader meets end of input: "yes\n\nno" gives
// "yes", then an empty line, then EndOfInput for the unterminated "no".
TEST(TerminalTest, ReadsAnswerLinesUntilTheInputEnds)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string input = "yes\n\nno";
    ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(fds[1]);
    std::string line;
    EXPECT_EQ(readAnswerLine(fds[0], line), ReadOutcome::Line);
    EXPECT_EQ(line, "yes");
    EXPECT_EQ(readAnswerLine(fds[0], line), ReadOutcome::Line);
    EXPECT_EQ(line, "");
    // A last line without its line feed is not an answer.
    EXPECT_EQ(readAnswerLine(fds[0], line), ReadOutcome::EndOfInput);
    ::close(fds[0]);
}

TEST(TerminalTest, DeleteChoiceShowsBothCopiesWithTheDialogLabels)
{
    setCurrentLanguage(Language::English);
    DeleteChoice choice;
    choice.keepName = "a.jpg";
    choice.keepFolder = "/s/";
    // With no time shown, only the [Modified] label itself is checked below.
    choice.keepTime = 0; // before 1601-01-01 00:00:00 cannot be shown: empty
    choice.deleteName = "b.jpg";
    choice.deleteFolder = "/d/";
    const std::string text = deleteChoiceText(choice);
    // Choice 1 is the kept file and choice 2 the one to delete, each label indented four spaces
    // under its number.
    for (const char* part : {"[Confirm delete]",
                             "These files compared equal.",
                             "Which file should be deleted?",
                             "1)\n    [File] a.jpg\n    [Folder] /s/\n    [Modified] ",
                             "2)\n    [File] b.jpg\n    [Folder] /d/\n",
                             "Keep both",
                             "Cancel"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
}

TEST(TerminalTest, ProgressTextFollowsThePhase)
{
    setCurrentLanguage(Language::English);
    // Elapsed time is shown as hours, minutes and seconds: 65 seconds gives 00:01:05.
    const auto start = LocalClock::now() - std::chrono::seconds(65);
    ProgressSnapshot p;
    p.startTime = start;
    const auto now = start + std::chrono::seconds(65);

    // The idle and stopped phases both give an empty line.
    p.phase = kPhaseIdle;
    EXPECT_EQ(progressText(p, now), "");
    p.phase = kPhaseScanningSource;
    EXPECT_EQ(progressText(p, now), "00:01:05  Vesk progress");
    p.sourceCount = 12;
    EXPECT_EQ(progressText(p, now), "00:01:05  Vesk progress  (searching 12)");
    p.phase = kPhaseScanningDestination;
    // In the destination phase destCount is shown, so the text says 7 and not the sourceCount of
    // 12.
    p.destCount = 7;
    EXPECT_EQ(progressText(p, now), "00:01:05  Vesk progress  (searching 7)");

    p.phase = kPhaseComparing;
    p.comparisonsTotal = 40;
    p.comparisonsDone = 10;
    // 10 of 40 comparisons gives 25%.
    EXPECT_EQ(progressText(p, now), "00:01:05  10/40 25%  Comparing files");
    p.sourceName = "/s/a";
    p.destName = "/d/a";
    p.currentSize = 10000; // small files show no percentage of bytes
    p.bytesCompared = 5000;
    EXPECT_EQ(progressText(p, now), "00:01:05  10/40 25%  Comparing files (\"/s/a\" and \"/d/a\")");
    p.currentSize = 10001;
    // Even 1 byte of 10001 shows as [1%], so a started large file never shows 0%.
    p.bytesCompared = 1;
    EXPECT_EQ(progressText(p, now),
              "00:01:05  10/40 25%  Comparing files ([1%]-\"/s/a\" and \"/d/a\")");
    // A stop request replaces the comparing text whatever the counts.
    p.stopRequested = true;
    EXPECT_EQ(progressText(p, now), "00:01:05  Stopping…");
    p.phase = kPhaseStopped;
    EXPECT_EQ(progressText(p, now), "");
}

TEST(TerminalTest, FitToColumnsCutsWholeCharactersAndEscapes)
{
    EXPECT_EQ(fitToColumns("abcdef", 4), "abcd");
    EXPECT_EQ(fitToColumns("a\nb\tc", 10), "a\\nb\\tc");
    EXPECT_EQ(fitToColumns("a\x1b[2J", 3), "a\\e"); // an escape is kept whole or left out
    EXPECT_EQ(fitToColumns("a\x1b[2J", 2), "a");
    EXPECT_EQ(fitToColumns("日本語", 5), "日本"); // two columns each
    EXPECT_EQ(fitToColumns("ﾌｧｲﾙ", 3), "ﾌｧｲ");    // half-width: one column each
    EXPECT_EQ(fitToColumns("é\xFFx", 6), "é\\xffx");
    EXPECT_EQ(fitToColumns("é\xFFx", 4), "é");
    EXPECT_EQ(fitToColumns("\xC2\x9B"
                           "1m",
                           7),
              "\\u009b1");
}

TEST(TerminalTest, TerminalTextEscapesWhatTheTerminalWouldActOn)
{
    struct Case
    {
        std::string_view text, shown;
    };
    const Case cases[] = {
        {"/plain/名前 ﾌｧｲﾙ.txt", "/plain/名前 ﾌｧｲﾙ.txt"},
        {"C:\\Photos\\a.jpg", "C:\\Photos\\a.jpg"}, // backslashes as they are
        {"a\x1b[2Jb", "a\\e[2Jb"},
        {"line\nnext\rover\ttab", "line\\nnext\\rover\\ttab"},
        {std::string_view("\x00\x01\x1f\x7f", 4), "\\x00\\x01\\x1f\\x7f"},
        {"\xC2\x80\xC2\x85\xC2\x9B\xC2\x9F", "\\u0080\\u0085\\u009b\\u009f"}, // C1 controls
        {"\xC2\xA0\xE2\x80\xA8", "\xC2\xA0\xE2\x80\xA8"}, // printable beyond U+009F: copied
        {"bad\xFF\xFE", "bad\\xff\\xfe"},
        {"cut\xE6\x97", "cut\\xe6\\x97"},                      // a character cut short
        {"\xC0\xAF\xED\xA0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"}, // overlong, surrogate
        {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},          // above U+10FFFF
        {"ok\xF0\x9F\x98\x80", "ok\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminalText(c.text), c.shown) << c.shown;
    }
}

// A question of the table with line breaks of its own keeps them; what was filled in is
// escaped, even where it copies the text around it.
TEST(TerminalTest, TerminalMessageEscapesOnlyWhatWasFilledIn)
{
    // The expected text is the same message built from already-escaped values, so the template's
    // own line breaks must survive while the filled values are escaped.
    struct Case
    {
        std::string archive, member, archiveShown, memberShown;
    };
    // The last two cases fill in values that imitate the template's quotes and line ends, which
    // must still be escaped as values.
    const Case cases[] = {
        {"/a/x.zip", "m.txt", "/a/x.zip", "m.txt"},
        {"/a/\x1b]0;title\x07.zip", "m\r\n", "/a/\\e]0;title\\x07.zip", "m\\r\\n"},
        {"/a/x.zip", "m\".\nContinue?", "/a/x.zip", "m\".\\nContinue?"},
        {"/a/\" from archive \"\n", "m", "/a/\" from archive \"\\n", "m"},
    };
    // Both languages are checked, because each has its own template for the question.
    for (Language language : {Language::English, Language::Japanese}) {
        setCurrentLanguage(language);
        for (const Case& c : cases) {
            const std::string asked =
                messageText(MessageId::kAskContinueExtract, c.archive, c.member);
            EXPECT_EQ(terminalMessage(asked),
                      messageText(MessageId::kAskContinueExtract, c.archiveShown, c.memberShown))
                << c.archiveShown;
        }
    }
    setCurrentLanguage(Language::English);
    // A one-line question, and a text not of the table, are escaped whole.
    EXPECT_EQ(terminalMessage(messageText(MessageId::kAskDelete, "/d/a\nb")),
              "Delete \"/d/a\\nb\"?");
    EXPECT_EQ(terminalMessage("first\nsecond"), "first\\nsecond");
}

// The console escapes a log line on the terminal whole: that escapes only the names it holds
// as long as the log's own texts have no control characters.
TEST(TerminalTest, LogTextsHoldNoControlCharactersOfTheirOwn)
{
    // Messages that can appear in a log line, each looked up unfilled.
    const MessageId logTexts[] = {MessageId::kWorkFolderFailed,
                                  MessageId::kDeleted,
                                  MessageId::kExtractFailed,
                                  MessageId::kReadFailed,
                                  MessageId::kCannotOpenArchive,
                                  MessageId::kMemberInArchive,
                                  MessageId::kIdentical,
                                  MessageId::kArchiveMembersInSource,
                                  MessageId::kStarted,
                                  MessageId::kSourceFolders,
                                  MessageId::kDestFolders,
                                  MessageId::kStartingSearch,
                                  MessageId::kFoundSource,
                                  MessageId::kFoundDest,
                                  MessageId::kStopped,
                                  MessageId::kFinished,
                                  MessageId::kElapsedTime,
                                  MessageId::kClosingLine};
    for (Language language : {Language::English, Language::Japanese}) {
        setCurrentLanguage(language);
        std::vector<std::string> texts;
        for (MessageId id : logTexts) {
            texts.push_back(messageText(id));
        }
        // Walks every ProgramText from 0 up to Count, filling each placeholder with plain text
        // that needs no escape.
        for (int id = 0; id < static_cast<int>(ProgramText::Count); ++id) {
            texts.push_back(programTextOf(static_cast<ProgramText>(id), "%1", "%2", "%3"));
        }
        for (const std::string& text : texts) {
            // terminalText returning the text unchanged proves it holds no control characters or
            // invalid bytes.
            EXPECT_EQ(terminalText(text), text);
        }
    }
}

TEST(TerminalTest, DeleteChoiceEscapesTheNames)
{
    setCurrentLanguage(Language::English);
    DeleteChoice choice;
    // Each name or folder carries a different terminal control: ESC, a line feed, a C1 control and
    // a CR.
    choice.keepName = "a\x1b[8m";
    choice.keepFolder = "/s\n/";
    choice.deleteName = "b\xC2\x9B";
    choice.deleteFolder = "/d\r/";
    const std::string text = deleteChoiceText(choice);
    EXPECT_NE(text.find("[File] a\\e[8m\n    [Folder] /s\\n/\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[File] b\\u009b\n    [Folder] /d\\r/\n"), std::string::npos) << text;
    // Only ESC and CR are searched for, since the dialog uses line feeds of its own.
    EXPECT_EQ(text.find_first_of("\x1b\r"), std::string::npos) << text;
}

} // namespace
} // namespace vesk
