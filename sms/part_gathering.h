#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sms/joining.h"

namespace sms {

// The messages of one sender's parts under one reference and part count, gathered as they come
// in the order of their time stamps (an unreadable stamp first, then by storage index): a part
// whose number and text a message in reach has already is a copy of it; else it goes to the
// nearest message in reach that lacks its number; else it begins a message. Each part costs
// what finding its message costs, however many messages are gathered: the messages are kept in
// order of nearness, and a copy is found by its number and text.
class PartGathering {
public:
    // Where a part went: to the message `message`, as one of its parts or as a copy.
    struct Placed {
        long long message = 0;
        bool copy = false;
    };
    // The part must not sort before the parts given before it (SortsAfter). It is not copied:
    // it must live as long as it is gathered.
    Placed Add(const StoredDeliver* part);
    // A message taken away whole, with its parts and copies.
    void Remove(long long message);
    // The message of `id`, joined; each costs what its own parts cost.
    JoinedMessage Joined(long long id) const;
    // Every message, in the order they began.
    std::vector<long long> Messages() const;
    bool Has(long long id) const { return messages_.contains(id); }

    // The order parts are gathered in: by time stamp (an unreadable one first), then by index.
    static bool Earlier(const StoredDeliver* a, const StoredDeliver* b);

private:
    struct Message {
        std::map<int, const StoredDeliver*> parts;  // by part number
        std::vector<int> duplicates;                // indexes of further copies
        std::int64_t earliest = 0;
        std::int64_t latest = 0;
        bool timed = false;  // some part has a valid time stamp
    };
    std::int64_t Distance(const Message& message, const Timestamp& time) const;
    long long Begin(const StoredDeliver* part);
    void Join(long long id, Message& message, const StoredDeliver* part);
    // The message in reach that has this part already, in the order they began; 0 for none.
    long long CopyHolder(const StoredDeliver* part);
    // The message in reach that lacks the part's number and is nearest in time (the first
    // begun among the nearest); 0 for none.
    long long NearestLacking(const StoredDeliver* part) const;
    static std::string CopyKey(int sequence, const UserData& data);

    long long next_ = 1;
    std::map<long long, Message> messages_;
    // In order of nearness to a later part: those with no valid stamp by when they began, those
    // with one by their latest stamp, latest first.
    std::set<long long> untimed_;
    std::set<std::pair<std::int64_t, long long>> timed_;  // (-latest, id)
    std::map<int, std::size_t> having_;                    // messages that have each part number
    std::unordered_map<std::string, std::vector<long long>> copies_;  // by number and text
};

}  // namespace sms
