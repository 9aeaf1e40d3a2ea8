#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace vqx::platform {

// A repeating timer on the program's one thread: OnTimer runs every Interval milliseconds while the
// timer is enabled. Destroying the timer stops it.
class Timer {
public:
    virtual ~Timer() = default;

    virtual void SetInterval(int milliseconds) = 0;
    virtual int Interval() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;

    std::function<void()> OnTimer;
};

class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    // A new timer, disabled, with an interval of 1000 milliseconds.
    virtual std::unique_ptr<Timer> CreateTimer() = 0;
};

// A monotonic millisecond clock with an arbitrary start, for measuring intervals.
class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t Milliseconds() const = 0;
};

}  // namespace vqx::platform
