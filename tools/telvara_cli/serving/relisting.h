#pragma once

#include <chrono>
#include <optional>

// When serve lists the storage again of its own accord, since no +CMTI tells of what waits
// there: a message it could not keep (the store failed), a full storage (the network holds
// the rest back), a listing that ended short of what AT+CPMS? says is stored.
class Relisting {
public:
    using Clock = std::chrono::steady_clock;
    // After the last listing, so that a storage that stays full costs a listing every few s.
    static constexpr std::chrono::seconds kPause{5};

    // Due kPause from now, unless it is due sooner.
    void Soon(Clock::time_point now) {
        if (!due_ || *due_ > now + kPause)
            due_ = now + kPause;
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
