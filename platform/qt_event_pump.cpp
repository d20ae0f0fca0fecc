#include "qt_event_pump.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

namespace {
// A wake-up timer longer than this is re-armed, so QTimer's int milliseconds never overflow.
constexpr std::chrono::milliseconds kLongestSleep{60'000};
}  // namespace

void QtEventPump::DoEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool QtEventPump::PumpUntil(const std::function<bool()>& done, Clock::time_point deadline) {
    ++waitDepth_;
    QTimer wake;  // ends the sleep of processEvents when the deadline comes
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    // The condition is asked once per wake-up and its last answer returned, so a condition that
    // takes what it waits for is not asked again.
    bool met = done();
    while (!met && !quitting_) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            break;
        const auto sleep =
            std::min(std::chrono::ceil<std::chrono::milliseconds>(left), kLongestSleep);
        wake.start(static_cast<int>(sleep.count()));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        met = done();
    }
    --waitDepth_;
    return met;
}

void QuitAndRetryWhenUnwound(QObject* context, std::function<void()> retry) {
    ProgramEventPump().RequestQuit();
    QTimer::singleShot(0, context, std::move(retry));
}

QtEventPump& ProgramEventPump() {
    static QtEventPump pump;
    return pump;
}
