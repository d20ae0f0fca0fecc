#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "shown_message.h"
#include "sms/joining.h"

// The messages that watch has read, held until they are handed on, each once: a whole message
// at once, a long one when its last part is in, or, with parts still missing, once `wait` has
// passed since its latest part came in. The time is given by the caller.
class PendingParts {
public:
    using Clock = std::chrono::steady_clock;

    explicit PendingParts(Clock::duration wait) : wait_(wait) {}

    // A message or a part read from storage. A part held under the same index gives way to it
    // (a modem may announce an index twice). False, and nothing held, when it is a message or a
    // part handed on already.
    bool Add(const sms::StoredDeliver& stored, bool unread, Clock::time_point now);
    // The messages to hand on now, oldest first by their time stamps (one without a readable
    // stamp first), then by index; they are no longer held.
    std::vector<ShownMessage> Take(Clock::time_point now);
    // Every message held, as it is, oldest first.
    std::vector<ShownMessage> TakeAll();
    // When the next message that lacks parts is due; none while none is held.
    std::optional<Clock::time_point> NextDue() const;
    bool Empty() const { return held_.empty(); }

private:
    struct Held {
        sms::StoredDeliver stored;
        bool unread = false;
        Clock::time_point arrived;
    };
    struct Joined {
        sms::JoinedMessage message;
        Clock::time_point latest;  // when its latest part came in
    };
    std::vector<Joined> JoinHeld() const;
    std::vector<ShownMessage> Hand(const std::vector<Joined>& chosen);
    bool HandedAlready(const sms::DeliverMessage& message) const;

    Clock::duration wait_;
    std::vector<Held> held_;
    std::vector<sms::DeliverMessage> handed_;  // the latest ones handed on, to know a repeat
};
