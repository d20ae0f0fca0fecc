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

PendingParts::Key PendingParts::KeyOf(const StoredDeliver& stored) {
    const auto& concatenation = stored.message.userData.concatenation;
    if (!concatenation)
        return {std::string(), 0, false, 0, stored.index};
    return {stored.message.sender.text, concatenation->reference, concatenation->wideReference,
            concatenation->count, 0};
}

PendingParts::Added PendingParts::Add(const StoredDeliver& stored, bool unread,
                                      Clock::time_point now) {
    if (const auto handed = HandedAlready(stored))
        return *handed;
    if (const auto earlier = keyOfIndex_.find(stored.index); earlier != keyOfIndex_.end()) {
        auto& parts = groups_[earlier->second].parts;
        std::erase_if(parts, [&](const Held& h) { return h.stored.index == stored.index; });
        touched_.insert(earlier->second);
        if (parts.empty()) {
            SetDue(earlier->second, std::nullopt);
            groups_.erase(earlier->second);
        }
    }
    const Key key = KeyOf(stored);
    groups_[key].parts.push_back({stored, unread, now});
    keyOfIndex_[stored.index] = key;
    touched_.insert(key);
    return Added::Held;
}

void PendingParts::Release(const std::vector<int>& indexes) {
    std::erase_if(handed_, [&](const StoredDeliver& h) {
        return std::find(indexes.begin(), indexes.end(), h.index) != indexes.end();
    });
}

std::vector<ReceivedMessage> PendingParts::Take(Clock::time_point now) {
    std::vector<Joined> taken;
    std::set<Key> due = std::move(touched_);
    touched_.clear();
    for (auto at = due_.begin(); at != due_.end() && at->first <= now; ++at) due.insert(at->second);
    for (const Key& key : due) TakeFromGroup(key, now, taken);
    return Hand(std::move(taken));
}

std::vector<ReceivedMessage> PendingParts::TakeAll() {
    std::vector<Joined> taken;
    std::vector<Key> keys;
    for (const auto& [key, group] : groups_) keys.push_back(key);
    for (const Key& key : keys) TakeFromGroup(key, std::nullopt, taken);
    touched_.clear();
    return Hand(std::move(taken));
}

std::optional<PendingParts::Clock::time_point> PendingParts::NextDue() const {
    if (!touched_.empty()) {
        // Parts came since the last Take: what is due is known once they are joined.
        std::optional<Clock::time_point> next;
        for (const Key& key : touched_)
            for (const auto& joined : JoinGroup(key))
                if (!joined.message.Complete())
                    next = std::min(next.value_or(Clock::time_point::max()), joined.latest + wait_);
        if (!due_.empty())
            next = std::min(next.value_or(Clock::time_point::max()), due_.begin()->first);
        return next;
    }
    if (due_.empty())
        return std::nullopt;
    return due_.begin()->first;
}

std::vector<PendingParts::Joined> PendingParts::JoinGroup(const Key& key) const {
    const auto group = groups_.find(key);
    if (group == groups_.end())
        return {};
    std::vector<StoredDeliver> stored;
    std::map<int, Clock::time_point> arrived;
    for (const auto& h : group->second.parts) {
        stored.push_back(h.stored);
        arrived[h.stored.index] = h.arrived;
    }
    std::vector<Joined> joined;
    for (auto& message : JoinMessages(stored)) {
        Clock::time_point latest{};
        for (const int index : StoredIndexesOf(message)) latest = std::max(latest, arrived[index]);
        joined.push_back({key, std::move(message), latest});
    }
    return joined;
}

void PendingParts::TakeFromGroup(const Key& key, std::optional<Clock::time_point> now,
                                 std::vector<Joined>& taken) {
    std::optional<Clock::time_point> due;
    for (auto& joined : JoinGroup(key)) {
        if (!now || joined.message.Complete() || *now - joined.latest >= wait_)
            taken.push_back(std::move(joined));
        else
            due = std::min(due.value_or(Clock::time_point::max()), joined.latest + wait_);
    }
    SetDue(key, due);
}

void PendingParts::SetDue(const Key& key, std::optional<Clock::time_point> due) {
    auto group = groups_.find(key);
    if (group == groups_.end())
        return;
    if (group->second.due)
        due_.erase(*group->second.due);
    group->second.due.reset();
    if (due)
        group->second.due = due_.emplace(*due, key);
}

std::vector<ReceivedMessage> PendingParts::Hand(std::vector<Joined> chosen) {
    std::sort(chosen.begin(), chosen.end(), [](const Joined& a, const Joined& b) {
        const auto ta = SortTime(a.message);
        const auto tb = SortTime(b.message);
        return ta != tb ? ta < tb : LowestIndex(a.message) < LowestIndex(b.message);
    });
    std::vector<ReceivedMessage> shown;
    for (const Joined& joined : chosen) {
        const std::vector<int> indexes = StoredIndexesOf(joined.message);
        const auto isPart = [&](const Held& h) {
            return std::find(indexes.begin(), indexes.end(), h.stored.index) != indexes.end();
        };
        auto& parts = groups_[joined.key].parts;
        const bool unread = std::any_of(parts.begin(), parts.end(),
                                        [&](const Held& h) { return isPart(h) && h.unread; });
        for (const auto& h : parts)
            if (isPart(h)) {
                handed_.push_back(h.stored);
                keyOfIndex_.erase(h.stored.index);
            }
        std::erase_if(parts, isPart);
        if (parts.empty()) {
            SetDue(joined.key, std::nullopt);
            groups_.erase(joined.key);
        }
        shown.push_back({joined.message, unread});
    }
    if (handed_.size() > kRememberedParts)
        handed_.erase(handed_.begin(), handed_.end() - kRememberedParts);
    return shown;
}

std::optional<PendingParts::Added> PendingParts::HandedAlready(const StoredDeliver& stored) const {
    const bool part = stored.message.userData.concatenation.has_value();
    for (const auto& h : handed_) {
        if (h.message != stored.message)
            continue;
        if (h.index == stored.index)
            return Added::Seen;
        if (part)
            return Added::Repeat;
    }
    return std::nullopt;
}

}  // namespace sms
