#include "line_pacing.h"

#include <sys/prctl.h>

#include <thread>

LinePacing::Clock::time_point LinePacing::Carry(std::size_t bytes, Clock::time_point now) {
    if (!Paced())
        return now;
    const auto time = std::chrono::nanoseconds(static_cast<long long>(bytes) * 10 *
                                               1'000'000'000LL / baud_);
    const bool followsOn = now < free_ + kBackToBack;
    free_ = (followsOn ? free_ : now) + std::chrono::duration_cast<Clock::duration>(time);
    return free_;
}

void LinePacing::Wait(std::size_t bytes) {
    if (!Paced())
        return;
    // A line's bytes pass when it has carried them, not up to the kernel's default 50 us of
    // timer slack later at each piece: that would slow a fast line by several per cent.
    static thread_local const bool exact = prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0) == 0;
    static_cast<void>(exact);
    std::this_thread::sleep_until(Carry(bytes, Clock::now()));
}
