// SPDX-License-Identifier: MIT
#pragma once
// The one clock the program reads. Injected, so tests can set any time.

namespace ondrel::core {

struct LocalDateTime {
    int year = 1;   // 1..9999
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // The local date and time now.
    virtual LocalDateTime now() const = 0;
};

// Reads the local time of the system (localtime_r of time()).
class SystemClock : public Clock {
public:
    LocalDateTime now() const override;
};

// A clock tests set by hand.
class FixedClock : public Clock {
public:
    explicit FixedClock(LocalDateTime t = {}) : m_t(t) {}
    LocalDateTime now() const override { return m_t; }
    void set(LocalDateTime t) { m_t = t; }

private:
    LocalDateTime m_t;
};

} // namespace ondrel::core
