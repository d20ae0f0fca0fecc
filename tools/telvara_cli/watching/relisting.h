#pragma once

#include <chrono>
#include <optional>

// When serve or watch lists the storage again of its own accord, since no +CMTI tells of what
// waits there: a message serve could not keep (the store failed), a full storage (the network
// holds the rest back), a listing that ended short of what AT+CPMS? says is stored, a new
// message whose announced index did not read.
class Relisting {
public:
    using Clock = std::chrono::steady_clock;
    // After the last listing, so that a storage that stays full costs a listing every few s.
    static constexpr std::chrono::seconds kPause{5};

    // Due `pause` from now, unless it is due sooner.
    void Soon(Clock::time_point now, Clock::duration pause = kPause) {
        if (!due_ || *due_ > now + pause)
            due_ = now + pause;
    }
    void Now() { due_ = Clock::time_point::min(); }
    // True (once) when it is due.
    bool Due(Clock::time_point now) {
        if (!due_ || now < *due_)
            return false;
        due_.reset();
        return true;
    }

private:
    std::optional<Clock::time_point> due_;
};
