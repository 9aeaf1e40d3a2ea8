#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/timer.h"

namespace vqx::platform::testing {

// A clock that stands still until the test moves it, and the timers that run on it. Advance moves
// time forward and fires every due timer in the order of its due time, each as often as it fell due,
// so a test decides exactly when an animation step or a refresh happens.
//
// An enabled timer first falls due Interval after it was enabled (or its interval changed); an interval
// of 0 or less never fires. A timer that outlives its ManualTime stays disabled for good; timers may be
// destroyed, enabled or disabled from inside a handler.
class ManualTime : public Clock, public TimerFactory {
public:
    ManualTime() = default;
    ManualTime(const ManualTime&) = delete;
    ManualTime& operator=(const ManualTime&) = delete;
    ~ManualTime() override;

    int64_t Milliseconds() const override { return now_; }
    std::unique_ptr<Timer> CreateTimer() override;

    // Moves the clock by milliseconds (0 or more), firing due timers on the way.
    void Advance(int64_t milliseconds);
    // How many timers exist and are enabled with a positive interval.
    int RunningTimers() const;

private:
    class ManualTimer;
    friend class ManualTimer;

    int64_t now_ = 0;
    std::vector<ManualTimer*> timers_;
};

}  // namespace vqx::platform::testing
