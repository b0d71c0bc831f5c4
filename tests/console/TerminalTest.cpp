#include "console/Terminal.h"

#include "engine/IVeskHost.h"
#include "settings/Messages.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace vesk {
namespace {

TEST(TerminalTest, YesNoAnswers)
{
    struct Case
    {
        std::string line;
        bool withCancel;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"y", true, kAnswerYes},
        {" YES ", false, kAnswerYes},
        {"n", true, kAnswerNo},
        {"No\r", false, kAnswerNo},
        {"c", true, kAnswerCancel},
        {"Cancel", true, kAnswerCancel},
        {"c", false, std::nullopt},
        {"", true, std::nullopt},
        {"yess", true, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseYesNoAnswer(c.line, c.withCancel), c.expected) << c.line;
    }
}

TEST(TerminalTest, DeleteDialogAnswersAreItsModalResults)
{
    struct Case
    {
        std::string line;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"1", 1},
        {"2", 6},
        {"k", 7},
        {"KEEP", 7},
        {"", 7}, // Enter keeps both, as the dialog's default button does
        {"c", 2},
        {"cancel", 2},
        {"3", std::nullopt},
        {"y", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseDeleteAnswer(c.line), c.expected) << c.line;
    }
}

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
    SetCurrentLanguage(Language::English);
    DeleteChoice choice;
    choice.KeepName = "a.jpg";
    choice.KeepFolder = "/s/";
    choice.KeepTime = 0; // before 1601-01-01 00:00:00 cannot be shown: empty
    choice.DeleteName = "b.jpg";
    choice.DeleteFolder = "/d/";
    const std::string text = deleteChoiceText(choice);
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
    SetCurrentLanguage(Language::English);
    const auto start = LocalClock::now() - std::chrono::seconds(65);
    ProgressSnapshot p;
    p.StartTime = start;
    const auto now = start + std::chrono::seconds(65);

    p.Phase = kPhaseIdle;
    EXPECT_EQ(progressText(p, now), "");
    p.Phase = kPhaseScanningSource;
    EXPECT_EQ(progressText(p, now), "00:01:05  Vesk progress");
    p.SourceCount = 12;
    EXPECT_EQ(progressText(p, now), "00:01:05  Vesk progress  (searching 12)");
    p.Phase = kPhaseScanningDestination;
    p.DestCount = 7;
    EXPECT_EQ(progressText(p, now), "00:01:05  Vesk progress  (searching 7)");

    p.Phase = kPhaseComparing;
    p.ComparisonsTotal = 40;
    p.ComparisonsDone = 10;
    EXPECT_EQ(progressText(p, now), "00:01:05  10/40 25%  Comparing files");
    p.SourceName = "/s/a";
    p.DestName = "/d/a";
    p.CurrentSize = 10000; // small files show no percentage of bytes
    p.BytesCompared = 5000;
    EXPECT_EQ(progressText(p, now), "00:01:05  10/40 25%  Comparing files (\"/s/a\" and \"/d/a\")");
    p.CurrentSize = 10001;
    p.BytesCompared = 1;
    EXPECT_EQ(progressText(p, now),
              "00:01:05  10/40 25%  Comparing files ([1%]-\"/s/a\" and \"/d/a\")");
    p.StopRequested = true;
    EXPECT_EQ(progressText(p, now), "00:01:05  Stopping…");
    p.Phase = kPhaseStopped;
    EXPECT_EQ(progressText(p, now), "");
}

TEST(TerminalTest, FitToColumnsCutsWholeCharacters)
{
    EXPECT_EQ(fitToColumns("abcdef", 4), "abcd");
    EXPECT_EQ(fitToColumns("a\nb\tc", 10), "a?b?c");
    EXPECT_EQ(fitToColumns("日本語", 5), "日本"); // two columns each
    EXPECT_EQ(fitToColumns("ﾌｧｲﾙ", 3), "ﾌｧｲ");    // half-width: one column each
    EXPECT_EQ(fitToColumns("é\xFFx", 2), "é\xFF");
}

} // namespace
} // namespace vesk
