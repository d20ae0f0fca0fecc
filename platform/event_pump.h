#pragma once

#include <chrono>
#include <functional>

// The event loop as the driver sees it: run what is pending, or wait for a condition while
// everything else (receive events, timer ticks, clicks) keeps being handled.
class EventPump {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~EventPump() = default;

    // Handles all pending events and returns.
    virtual void DoEvents() = 0;

    // Handles events until `done` holds or `deadline` passes, sleeping between events.
    // Returns the last answer of done(), which is asked once per wake-up. Handlers run nested
    // inside this call.
    virtual bool PumpUntil(const std::function<bool()>& done, Clock::time_point deadline) = 0;
};
