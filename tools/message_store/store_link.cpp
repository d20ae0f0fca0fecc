/*
 * Tracks whether the store's connection is lost: Failed marks the loss, Usable reopens the store
 * when the pause is over, and CameBack reports the return once.
 */
#include "store_link.h"

#include <algorithm>
#include <utility>

#include "message_store.h"

bool StoreLink::Failed(Clock::time_point now) {
    if (lost_)
        return true;
    // Copied before the connection is checked, so why_ holds the failed call's own error.
    const std::string why = store_.Error();
    if (store_.Connected())
        return false;
    lost_ = true;
    why_ = why;
    pause_ = kFirstPause;
    nextTry_ = now + pause_;
    say_(LostText() + "; opening it again every " + std::to_string(kFirstPause.count()) + " to " +
         std::to_string(kLongestPause.count()) + " s, " + meanwhile_);
    return true;
}

bool StoreLink::Usable(Clock::time_point now) {
    if (!lost_)
        return true;
    if (now < nextTry_)
        return false;
    if (!store_.Reopen() || !store_.Connected()) {
        // Failed attempts stretch the pause from 1 s to 2, 4, 8, 16 and then 30.
        pause_ = std::min(kLongestPause, pause_ * 2);
        nextTry_ = now + pause_;
        return false;
    }
    lost_ = false;
    back_ = true;
    say_("the store " + store_.Location().Shown() + " is back");
    return true;
}

std::string StoreLink::LostText() const {
    return "lost the store " + store_.Location().Shown() + " (" + why_ + ")";
}

bool StoreLink::CameBack() {
    return std::exchange(back_, false);
}
