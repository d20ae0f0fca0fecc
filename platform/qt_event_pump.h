#pragma once

#include "event_pump.h"

// The event pump over the Qt event loop. One per program (ProgramEventPump).
class QtEventPump : public EventPump {
public:
    void DoEvents() override;
    bool PumpUntil(const std::function<bool()>& done, Clock::time_point deadline) override;

    // Once quitting, every wait ends at once and no new one waits: the program is closing and
    // its handlers unwind.
    void RequestQuit() { quitting_ = true; }
    bool Quitting() const { return quitting_; }
    // Tests run several windows in one process, one after the other.
    void ResetQuitForTesting() { quitting_ = false; }
    // True while some handler is inside PumpUntil.
    bool InWait() const { return waitDepth_ > 0; }

private:
    bool quitting_ = false;
    int waitDepth_ = 0;
};

QtEventPump& ProgramEventPump();

class QObject;
// For a window that must not close under the waits on the stack: ends every wait at once and
// runs `retry` (as a queued call on `context`) once the handlers have returned.
void QuitAndRetryWhenUnwound(QObject* context, std::function<void()> retry);
