/*
 * Converts file and run times to the program's local FILETIME-style counts and formats both as
 * text. localUtcOffset and localFileTime turn a file's UTC modification time into a local count.
 * fileTimeText undoes only the epoch shift and breaks the count down with gmtime_r, so the zone is
 * not applied twice. formatTm gives fileTimeText and dateTimeText the same "yyyy/mm/dd hh:mm:ss"
 * layout.
 */
#include "model/TimeText.h"

#include <cstdio>
#include <ctime>

namespace vesk {

namespace {

std::string formatTm(const std::tm& tm)
{
    char text[64];
    std::snprintf(text,
                  sizeof text,
                  "%04d/%02d/%02d %02d:%02d:%02d",
                  tm.tm_year + 1900,
                  tm.tm_mon + 1,
                  tm.tm_mday,
                  tm.tm_hour,
                  tm.tm_min,
                  tm.tm_sec);
    return text;
}

} // namespace

int64_t localUtcOffset(LocalClock::time_point when)
{
    const std::time_t t = LocalClock::to_time_t(when);
    std::tm local{};
    // When local time cannot be worked out, the offset is 0, so file times are then shown as UTC.
    if (!localtime_r(&t, &local)) {
        return 0;
    }
    return local.tm_gmtoff;
}

uint64_t localFileTime(int64_t unixSeconds, int64_t nanoseconds, int64_t localOffsetSeconds)
{
    const int64_t seconds = unixSeconds + kEpochDifferenceSeconds + localOffsetSeconds;
    // Moments before 1601, after the offset is added, clamp to 0. Example: Unix second 0 with
    // offset 3600 gives 11644477200 seconds, times 10000000 plus the 100 ns part.
    if (seconds < 0) {
        return 0;
    }
    return static_cast<uint64_t>(seconds) * 10000000u + static_cast<uint64_t>(nanoseconds / 100);
}

std::string fileTimeText(uint64_t localFileTime)
{
    // The division drops the part below one second, so the text shows whole seconds.
    const int64_t seconds =
        static_cast<int64_t>(localFileTime / 10000000u) - kEpochDifferenceSeconds;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // The count is already local time, so it is broken down without any zone shift.
    if (!gmtime_r(&t, &tm)) {
        return {};
    }
    return formatTm(tm);
}

std::string dateTimeText(LocalClock::time_point when)
{
    const std::time_t t = LocalClock::to_time_t(when);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) {
        return {};
    }
    return formatTm(tm);
}

std::string elapsedText(LocalClock::duration elapsed)
{
    using namespace std::chrono;
    int64_t seconds = duration_cast<std::chrono::seconds>(elapsed).count();
    if (seconds < 0) {
        seconds = 0;
    }
    // Whole days are dropped: 90000 seconds (25 hours) becomes 3600, shown as "01:00:00".
    seconds %= 24 * 3600;
    char text[16];
    std::snprintf(text,
                  sizeof text,
                  "%02d:%02d:%02d",
                  static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60));
    return text;
}

} // namespace vesk
