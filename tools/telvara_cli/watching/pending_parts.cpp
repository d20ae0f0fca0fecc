#include "pending_parts.h"

#include <algorithm>
#include <map>

namespace {

// Enough to know the repeats of a full storage's worth of parts.
constexpr std::size_t kRememberedParts = 1024;

std::vector<int> StoredIndexes(const sms::JoinedMessage& message) {
    std::vector<int> indexes = message.indexes;
    indexes.insert(indexes.end(), message.duplicateIndexes.begin(), message.duplicateIndexes.end());
    return indexes;
}

std::int64_t SortTime(const sms::JoinedMessage& message) {
    return message.time.valid ? message.time.UtcSeconds() : INT64_MIN;
}

int LowestIndex(const sms::JoinedMessage& message) {
    return *std::min_element(message.indexes.begin(), message.indexes.end());
}

}  // namespace

bool PendingParts::Add(const sms::StoredDeliver& stored, bool unread, Clock::time_point now) {
    if (HandedAlready(stored.message))
        return false;
    std::erase_if(held_, [&](const Held& h) { return h.stored.index == stored.index; });
    held_.push_back({stored, unread, now});
    return true;
}

std::vector<ShownMessage> PendingParts::Take(Clock::time_point now) {
    std::vector<Joined> due;
    for (auto& joined : JoinHeld())
        if (joined.message.Complete() || now - joined.latest >= wait_)
            due.push_back(std::move(joined));
    return Hand(due);
}

std::vector<ShownMessage> PendingParts::TakeAll() {
    return Hand(JoinHeld());
}

std::optional<PendingParts::Clock::time_point> PendingParts::NextDue() const {
    std::optional<Clock::time_point> next;
    for (const auto& joined : JoinHeld())
        if (!joined.message.Complete())
            next = std::min(next.value_or(Clock::time_point::max()), joined.latest + wait_);
    return next;
}

std::vector<PendingParts::Joined> PendingParts::JoinHeld() const {
    std::vector<sms::StoredDeliver> stored;
    std::map<int, Clock::time_point> arrived;
    for (const auto& h : held_) {
        stored.push_back(h.stored);
        arrived[h.stored.index] = h.arrived;
    }
    std::vector<Joined> joined;
    for (auto& message : sms::JoinMessages(stored)) {
        Clock::time_point latest{};
        for (const int index : StoredIndexes(message)) latest = std::max(latest, arrived[index]);
        joined.push_back({std::move(message), latest});
    }
    return joined;
}

std::vector<ShownMessage> PendingParts::Hand(const std::vector<Joined>& chosen) {
    std::vector<const sms::JoinedMessage*> order;
    for (const auto& joined : chosen) order.push_back(&joined.message);
    std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        return SortTime(*a) != SortTime(*b) ? SortTime(*a) < SortTime(*b)
                                            : LowestIndex(*a) < LowestIndex(*b);
    });
    std::vector<ShownMessage> shown;
    for (const sms::JoinedMessage* message : order) {
        const std::vector<int> indexes = StoredIndexes(*message);
        const auto isPart = [&](const Held& h) {
            return std::find(indexes.begin(), indexes.end(), h.stored.index) != indexes.end();
        };
        const bool unread = std::any_of(held_.begin(), held_.end(),
                                        [&](const Held& h) { return isPart(h) && h.unread; });
        for (const auto& h : held_)
            if (isPart(h))
                handed_.push_back(h.stored.message);
        std::erase_if(held_, isPart);
        shown.push_back(ShownOfJoined(*message, unread));
    }
    if (handed_.size() > kRememberedParts)
        handed_.erase(handed_.begin(), handed_.end() - kRememberedParts);
    return shown;
}

bool PendingParts::HandedAlready(const sms::DeliverMessage& message) const {
    return std::find(handed_.begin(), handed_.end(), message) != handed_.end();
}
