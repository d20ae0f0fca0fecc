#include "sms/pending_parts.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace sms {
namespace {

// Enough to know the repeats of a full storage's worth of parts.
constexpr std::size_t kRememberedParts = 1024;

std::int64_t SortTime(const JoinedMessage& message) {
    return message.time.valid ? message.time.UtcSeconds() : INT64_MIN;
}

int LowestIndex(const JoinedMessage& message) {
    return *std::min_element(message.indexes.begin(), message.indexes.end());
}

}  // namespace

bool PendingParts::Add(const StoredDeliver& stored, bool unread, Clock::time_point now) {
    if (HandedAlready(stored.message))
        return false;
    std::erase_if(held_, [&](const Held& h) { return h.stored.index == stored.index; });
    held_.push_back({stored, unread, now});
    return true;
}

std::vector<ReceivedMessage> PendingParts::Take(Clock::time_point now) {
    std::vector<Joined> due;
    for (auto& joined : JoinHeld())
        if (joined.message.Complete() || now - joined.latest >= wait_)
            due.push_back(std::move(joined));
    return Hand(due);
}

std::vector<ReceivedMessage> PendingParts::TakeAll() {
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
    std::vector<StoredDeliver> stored;
    std::map<int, Clock::time_point> arrived;
    for (const auto& h : held_) {
        stored.push_back(h.stored);
        arrived[h.stored.index] = h.arrived;
    }
    std::vector<Joined> joined;
    for (auto& message : JoinMessages(stored)) {
        Clock::time_point latest{};
        for (const int index : StoredIndexesOf(message)) latest = std::max(latest, arrived[index]);
        joined.push_back({std::move(message), latest});
    }
    return joined;
}

std::vector<ReceivedMessage> PendingParts::Hand(const std::vector<Joined>& chosen) {
    std::vector<const JoinedMessage*> order;
    for (const auto& joined : chosen) order.push_back(&joined.message);
    std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        return SortTime(*a) != SortTime(*b) ? SortTime(*a) < SortTime(*b)
                                            : LowestIndex(*a) < LowestIndex(*b);
    });
    std::vector<ReceivedMessage> handed;
    for (const JoinedMessage* message : order) {
        const std::vector<int> indexes = StoredIndexesOf(*message);
        const auto isPart = [&](const Held& h) {
            return std::find(indexes.begin(), indexes.end(), h.stored.index) != indexes.end();
        };
        const bool unread = std::any_of(held_.begin(), held_.end(),
                                        [&](const Held& h) { return isPart(h) && h.unread; });
        for (const auto& h : held_)
            if (isPart(h))
                handed_.push_back(h.stored.message);
        std::erase_if(held_, isPart);
        handed.push_back({*message, unread});
    }
    if (handed_.size() > kRememberedParts)
        handed_.erase(handed_.begin(), handed_.end() - kRememberedParts);
    return handed;
}

bool PendingParts::HandedAlready(const DeliverMessage& message) const {
    return std::find(handed_.begin(), handed_.end(), message) != handed_.end();
}

}  // namespace sms
