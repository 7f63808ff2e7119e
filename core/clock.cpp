// SPDX-License-Identifier: MIT
#include "core/clock.h"

#include <algorithm>
#include <ctime>

namespace ondrel::core {

LocalDateTime SystemClock::now() const
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr)
        return {};
    LocalDateTime r;
    // The page and its captions only know four-digit years; a clock set far
    // outside them is shown at the nearest one rather than wrapped.
    r.year = std::clamp(tm.tm_year + 1900, 1, 9999);
    r.month = tm.tm_mon + 1;
    r.day = tm.tm_mday;
    r.hour = tm.tm_hour;
    r.minute = tm.tm_min;
    r.second = tm.tm_sec;
    return r;
}

} // namespace ondrel::core
