#pragma once

#include <chrono>
#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <optional>
#include <vector>

#include "sms/joining.h"
#include "sms/part_gathering.h"
#include "sms/stored_messages.h"

namespace sms {

// How long the parts of a long message are waited for after the latest came in, before the
// message is handed on with the missing ones marked.
inline constexpr std::chrono::seconds kPartsWait{60};

// New messages held until they are handed on, each once: a whole message at once, a long one
// when its last part is in, or, with parts still missing, once `wait` has passed since its
// latest part came in. The time is given by the caller. Parts are held by the message they
// belong to, so that a new part costs what its own message costs, however many other parts
// are held, of other senders or of its own under its reference.
class PendingParts {
public:
    using Clock = std::chrono::steady_clock;

    explicit PendingParts(Clock::duration wait = kPartsWait) : wait_(wait) {}
    // Its messages point at its parts where they are held: moved, never copied.
    PendingParts(const PendingParts&) = delete;
    PendingParts& operator=(const PendingParts&) = delete;
    PendingParts(PendingParts&&) = default;
    PendingParts& operator=(PendingParts&&) = default;

    enum class Added {
        Held,    // held until it is handed on
        Seen,    // the entry handed on already, read again (the same index, the same message)
        Repeat,  // a part handed on already that the network delivered again at another index
    };
    // A message or a part read from storage. A part held under the same index gives way to it
    // (a modem may announce an index twice). Two messages alike at two indexes are two
    // messages (a panel that sends one alarm twice in a second); only a part of a long message
    // (its reference and number) can come twice from the network.
    Added Add(const StoredDeliver& stored, bool unread, Clock::time_point now);
    // The messages handed on from these indexes are taken again when read again: what was
    // done with them did not hold (they could not be kept).
    void Release(const std::vector<int>& indexes);
    // The messages to hand on now, oldest first by their time stamps (one without a readable
    // stamp first), then by index; they are no longer held.
    std::vector<ReceivedMessage> Take(Clock::time_point now);
    // Every message held, as it is, oldest first.
    std::vector<ReceivedMessage> TakeAll();
    // When the next message that lacks parts is due; none while none is held.
    std::optional<Clock::time_point> NextDue() const;
    bool Empty() const { return groups_.empty(); }

private:
    struct Held {
        StoredDeliver stored;
        bool unread = false;
        Clock::time_point arrived;
    };
    // The parts that may join into one message: sender (and its type), reference (and its
    // width) and part count alike. A message that joins no other (no concatenation header,
    // or one part) is a group of its own, by its index.
    using Key = std::tuple<std::string, int, int, bool, int, int>;
    // A message held: its group and its id there (0 for a group of its own).
    using MessageRef = std::pair<Key, long long>;
    using DueTimes = std::multimap<Clock::time_point, MessageRef>;
    struct Group {
        bool alone = false;
        std::map<int, Held> parts;  // by index; where they are does not move
        PartGathering gathering;
        // The latest part given to the gathering, in its order: one that sorts before it
        // has the group gathered again.
        std::pair<std::int64_t, int> last{INT64_MIN, INT_MIN};
        std::map<long long, DueTimes::iterator> due;  // its messages' places in due_
    };
    struct Joined {
        MessageRef ref;
        JoinedMessage message;
        Clock::time_point latest;  // when its latest part came in
    };
    static Key KeyOf(const StoredDeliver& stored);
    static std::pair<std::int64_t, int> OrderOf(const StoredDeliver& stored);
    // The message joined, and when its latest part came in; none once it is gone.
    std::optional<Joined> JoinedOf(const MessageRef& ref) const;
    // Takes the message when it is whole, or due at `now` (always without one); else sets
    // when it is due.
    void Consider(const MessageRef& ref, std::optional<Clock::time_point> now,
                  std::vector<Joined>& taken);
    // The group's parts gathered anew: after one was taken out alone, or came out of order.
    void Regather(const Key& key);
    void TakeOut(int index);
    void SetDue(const MessageRef& ref, std::optional<Clock::time_point> due);
    std::vector<ReceivedMessage> Hand(std::vector<Joined> chosen);
    std::optional<Added> HandedAlready(const StoredDeliver& stored) const;

    Clock::duration wait_;
    std::map<Key, Group> groups_;
    std::map<int, Key> keyOfIndex_;     // where each held index is
    std::set<MessageRef> touched_;      // messages with a part new since the last Take
    DueTimes due_;                      // messages that lack parts, by when they are due
    std::vector<StoredDeliver> handed_;  // the latest ones handed on, to know a repeat
};

}  // namespace sms
