/*
 * Puts a thin layer over sms::PendingParts, which does the holding, joining and timing. Stored
 * parts go in through Add unchanged, and what Take and TakeAll get back passes through Shown on
 * its way out. No clock is read here: callers hand in the time, which must come from the same
 * Clock as NextDue.
 */
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "shown_message.h"
#include "sms/pending_parts.h"

// The messages that watch has read, held until they are handed on, each once (sms::PendingParts),
// as watch shows them.
class PendingParts {
public:
    using Clock = sms::PendingParts::Clock;

    explicit PendingParts(Clock::duration wait) : parts_(wait) {}

    using Added = sms::PendingParts::Added;
    Added Add(const sms::StoredDeliver& stored, bool unread, Clock::time_point now) {
        return parts_.Add(stored, unread, now);
    }
    void Release(const std::vector<int>& indexes) { parts_.Release(indexes); }
    std::vector<ShownMessage> Take(Clock::time_point now) { return Shown(parts_.Take(now)); }
    std::vector<ShownMessage> TakeAll() { return Shown(parts_.TakeAll()); }
    std::optional<Clock::time_point> NextDue() const { return parts_.NextDue(); }
    bool Empty() const { return parts_.Empty(); }

private:
    static std::vector<ShownMessage> Shown(const std::vector<sms::ReceivedMessage>& messages);

    sms::PendingParts parts_;
};
