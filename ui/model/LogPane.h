#pragma once

// The progress window's log pane and log file without Qt. Each tick takes every queued log line
// at once; the pane keeps only the last `lineLimit` lines, while the log file gets every line
// taken, shown or not. The window applies the pane's update to its text view and, when the file
// could not be written, shows "Failed to write the log file." and ends the program with a
// non-zero exit status: a run whose log was lost must never look like one that succeeded to a
// script that started it.

#include "base/Result.h"
#include "model/Records.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// How the pane takes a batch of new lines, applied in this order.
struct LogPaneUpdate
{
    bool clearFirst = false; // empty the pane first: the batch alone fills it
    size_t dropFromTop = 0;  // lines to delete from the top of the pane to make room
    size_t firstShown = 0;   // the batch's lines before this index are only written to the file
    bool operator==(const LogPaneUpdate&) const = default;
};

// The update for `newCount` lines arriving at a pane that shows `shownNow` lines and keeps at
// most `limit`: when the batch holds `limit` lines or more the pane is emptied and shows the
// batch's last `limit` lines; otherwise the oldest lines go as far as the new ones need room.
LogPaneUpdate planLogLines(size_t shownNow, size_t newCount, size_t limit);

class LogPane
{
public:
    // A batch as the window applies it: `update`, then `shown` added at the bottom.
    struct Batch
    {
        LogPaneUpdate update;
        std::vector<std::string> shown;
        // The log file's write; an error means the log is incomplete and the program must end.
        Status written = Success{};
    };

    // A new run: the pane is empty and keeps at most `lineLimit` lines; every line goes to
    // `logFilePath` as well, unless it is empty (no log file, nothing is created or opened).
    void startRun(std::string logFilePath, size_t lineLimit);

    // Takes a batch of queued log lines, oldest first: writes all of them to the log file and
    // says which the pane shows. A line of an identical pair is made in the current language;
    // the lines the pane drops are only made when there is a log file.
    Batch add(const std::deque<LogItem>& items);
    // One line, as the end of a run adds the list-limit messages.
    Batch addLine(std::string text);

    size_t shownCount() const { return m_shown; }
    size_t lineLimit() const { return m_limit; }
    const std::string& logFilePath() const { return m_path; }

private:
    std::string m_path;
    size_t m_limit = 0;
    size_t m_shown = 0;
};

} // namespace vesk
