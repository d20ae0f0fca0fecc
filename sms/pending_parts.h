#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "sms/joining.h"
#include "sms/stored_messages.h"

namespace sms {

// How long the parts of a long message are waited for after the latest came in, before the
// message is handed on with the missing ones marked.
inline constexpr std::chrono::seconds kPartsWait{60};

// New messages held until they are handed on, each once: a whole message at once, a long one
// when its last part is in, or, with parts still missing, once `wait` has passed since its
// latest part came in. The time is given by the caller.
class PendingParts {
public:
    using Clock = std::chrono::steady_clock;

    explicit PendingParts(Clock::duration wait = kPartsWait) : wait_(wait) {}

    // A message or a part read from storage. A part held under the same index gives way to it
    // (a modem may announce an index twice). False, and nothing held, when it is a message or a
    // part handed on already.
    bool Add(const StoredDeliver& stored, bool unread, Clock::time_point now);
    // The messages to hand on now, oldest first by their time stamps (one without a readable
    // stamp first), then by index; they are no longer held.
    std::vector<ReceivedMessage> Take(Clock::time_point now);
    // Every message held, as it is, oldest first.
    std::vector<ReceivedMessage> TakeAll();
    // When the next message that lacks parts is due; none while none is held.
    std::optional<Clock::time_point> NextDue() const;
    bool Empty() const { return held_.empty(); }

private:
    struct Held {
        StoredDeliver stored;
        bool unread = false;
        Clock::time_point arrived;
    };
    struct Joined {
        JoinedMessage message;
        Clock::time_point latest;  // when its latest part came in
    };
    std::vector<Joined> JoinHeld() const;
    std::vector<ReceivedMessage> Hand(const std::vector<Joined>& chosen);
    bool HandedAlready(const DeliverMessage& message) const;

    Clock::duration wait_;
    std::vector<Held> held_;
    std::vector<DeliverMessage> handed_;  // the latest ones handed on, to know a repeat
};

}  // namespace sms
