/*
 * Turns each batch of queued log items into a pane update and the lines to show, and appends every
 * item to the log file. planLogLines works the update out from the pane's count alone. add applies
 * that update and keeps m_shown equal to what the pane holds, so startRun must set the path and
 * limit before the first add.
 */
#include "ui/model/LogPane.h"

#include "base/FileIo.h"

#include <utility>

namespace vesk {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

} // namespace

LogPaneUpdate planLogLines(size_t shownNow, size_t newCount, size_t limit)
{
    LogPaneUpdate update;
    if (newCount == 0) {
        return update;
    }
    // Example with limit 100: 250 new lines give firstShown 150 and clearFirst. 30 new lines over
    // 90 shown leave room 70, so 20 drop from the top. A limit of 0 clears the pane and shows
    // nothing.
    update.firstShown = newCount > limit ? newCount - limit : 0;
    if (newCount >= limit) {
        update.clearFirst = true;
        return update;
    }
    const size_t room = limit - newCount;
    update.dropFromTop = shownNow > room ? shownNow - room : 0;
    return update;
}

void LogPane::startRun(std::string logFilePath, size_t lineLimit)
{
    m_path = std::move(logFilePath);
    m_limit = lineLimit;
    m_shown = 0;
}

LogPane::Batch LogPane::add(const std::deque<LogItem>& items)
{
    Batch batch;
    if (items.empty()) {
        return batch;
    }
    batch.update = planLogLines(m_shown, items.size(), m_limit);
    // With no path, no item's text is built at all, and `written` keeps its Success default.
    if (!m_path.empty()) {
        std::string text;
        for (const LogItem& item : items) {
            item.appendTo(text);
            text += kLineEnd;
        }
        batch.written = appendUtf8File(m_path, text);
    }
    batch.shown.reserve(items.size() - batch.update.firstShown);
    for (size_t i = batch.update.firstShown; i < items.size(); ++i) {
        batch.shown.push_back(items[i].line());
    }
    if (batch.update.clearFirst) {
        m_shown = 0;
    }
    // dropFromTop never exceeds m_shown, and it is 0 whenever clearFirst holds, so this cannot
    // wrap below zero.
    m_shown = m_shown - batch.update.dropFromTop + batch.shown.size();
    return batch;
}

LogPane::Batch LogPane::addLine(std::string text)
{
    std::deque<LogItem> items;
    items.push_back(LogItem{std::move(text)});
    return add(items);
}

} // namespace vesk
