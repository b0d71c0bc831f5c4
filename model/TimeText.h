#pragma once

// Times as the program shows and stores them: file times are FILETIME-style counts of 100 ns
// units since 1601-01-01 in local time, run times are system-clock points shown in local time.

#include "model/Records.h"

#include <cstdint>
#include <string>

namespace vesk {

// Seconds between 1601-01-01 and 1970-01-01.
inline constexpr int64_t kEpochDifferenceSeconds = 11644473600;

// Offset of local time from UTC, in seconds, at the given moment.
int64_t localUtcOffset(LocalClock::time_point when);

// A file's modification time (Unix seconds and nanoseconds, UTC) as a local FILETIME count,
// using the given local offset.
uint64_t localFileTime(int64_t unixSeconds, int64_t nanoseconds, int64_t localOffsetSeconds);

// "2024/01/05 09:03:07" for a local FILETIME count; empty when it cannot be shown.
std::string fileTimeText(uint64_t localFileTime);

// "yyyy/mm/dd hh:mm:ss" in local time: the short date, a blank and the long time.
std::string dateTimeText(LocalClock::time_point when);

// An elapsed time as "hh:mm:ss"; 24 hours and more wrap around.
std::string elapsedText(LocalClock::duration elapsed);

} // namespace vesk
