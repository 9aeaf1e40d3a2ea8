/*
 * Simulated time for tests: timers register themselves by raw pointer in the clock's list, and
 * Advance repeatedly picks the earliest one due, moves the clock to that moment and runs its
 * handler. Due times are absolute moments on that same clock. The list owns nothing: whichever
 * side is destroyed first unhooks itself from the other.
 */
#include "platform/testing/manual_time.h"

#include <algorithm>

namespace vqx::platform::testing {

class ManualTime::ManualTimer : public Timer {
public:
    explicit ManualTimer(ManualTime* owner) : owner_(owner) { owner_->timers_.push_back(this); }
    ~ManualTimer() override
    {
        if (owner_) {
            auto& list = owner_->timers_;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
    }

    void SetInterval(int milliseconds) override
    {
        interval_ = milliseconds;
        Restart();
    }
    int Interval() const override { return interval_; }
    void SetEnabled(bool enabled) override
    {
        // Enabling a timer that is already enabled keeps its due time; only a real change starts
        // the wait afresh.
        if (enabled == enabled_)
            return;
        enabled_ = enabled;
        Restart();
    }
    bool Enabled() const override { return enabled_; }

    bool Running() const { return owner_ && enabled_ && interval_ > 0; }
    int64_t due = 0;

    void Detach() { owner_ = nullptr; }
    // Counts from the old due time: with an interval of 100 set at 0, Advance(250) fires at 100
    // and 200 and leaves due at 300.
    void Fired() { due += interval_; }

private:
    void Restart()
    {
        if (owner_)
            due = owner_->now_ + interval_;
    }

    ManualTime* owner_;
    int interval_ = 1000;
    bool enabled_ = false;
};

ManualTime::~ManualTime()
{
    for (ManualTimer* timer : timers_)
        timer->Detach();
}

std::unique_ptr<Timer> ManualTime::CreateTimer() { return std::make_unique<ManualTimer>(this); }

void ManualTime::Advance(int64_t milliseconds)
{
    const int64_t target = now_ + std::max<int64_t>(milliseconds, 0);
    for (;;) {
        // The earliest due timer; list order decides between timers due at the same moment. Searched
        // afresh each time because a handler may create, destroy or re-arm timers.
        ManualTimer* next = nullptr;
        for (ManualTimer* timer : timers_)
            if (timer->Running() && timer->due <= target && (!next || timer->due < next->due))
                next = timer;
        if (!next)
            break;
        now_ = std::max(now_, next->due);
        // Re-armed before the handler runs, so a due time set by SetInterval or SetEnabled inside
        // the handler stands.
        next->Fired();
        if (next->OnTimer)
            next->OnTimer();
    }
    now_ = target;
}

int ManualTime::RunningTimers() const
{
    return static_cast<int>(std::count_if(timers_.begin(), timers_.end(), [](ManualTimer* t) { return t->Running(); }));
}

}  // namespace vqx::platform::testing
