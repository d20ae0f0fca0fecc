/*
 * Holds received messages until they are complete or have waited long enough, then hands them out
 * joined. Add files each under a key and marks the message it went to as touched; Take considers
 * the touched and the due ones, and Hand removes what is given out and remembers it, so that a
 * later Add can recognise it. Each group's gathering points into the group's held parts, so a
 * change to those parts must be matched in the gathering. Ids are valid only until the group is
 * gathered anew, which is why Regather clears the touched and due entries first.
 */
#include "sms/pending_parts.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>

namespace sms {
namespace {

// Enough to know the repeats of a full storage's worth of parts.
constexpr std::size_t kRememberedParts = 1024;

// A message without a valid stamp sorts before all others.
std::int64_t SortTime(const JoinedMessage& message) {
    return message.time.valid ? message.time.UtcSeconds() : INT64_MIN;
}

// The message must have at least one index, as the minimum is read without a test.
int LowestIndex(const JoinedMessage& message) {
    return *std::min_element(message.indexes.begin(), message.indexes.end());
}

}  // namespace

// A message that stands alone has its storage index in the last field, so two of them do not share
// a group; parts have 0 there and meet under equal keys.
PendingParts::Key PendingParts::KeyOf(const StoredDeliver& stored) {
    const auto& concatenation = stored.message.userData.concatenation;
    if (!concatenation || concatenation->count <= 1)
        return {std::string(), 0, 0, false, 0, stored.index};
    return {stored.message.sender.text, stored.message.sender.type, concatenation->reference,
            concatenation->wideReference, concatenation->count, 0};
}

// Must rank parts as PartGathering::Earlier does, since Add uses it to decide whether a part may
// be appended.
std::pair<std::int64_t, int> PendingParts::OrderOf(const StoredDeliver& stored) {
    const Timestamp& t = stored.message.serviceCentreTime;
    return {t.valid ? t.UtcSeconds() : 0, stored.index};
}

PendingParts::Added PendingParts::Add(const StoredDeliver& stored, bool unread,
                                      Clock::time_point now) {
    if (const auto handed = HandedAlready(stored))
        return *handed;
    // Has to come before the group is looked up: taking out the last part of a group erases the
    // group, and a reference to it would dangle.
    TakeOut(stored.index);
    const Key key = KeyOf(stored);
    Group& group = groups_[key];
    const auto held = group.parts.insert_or_assign(stored.index, Held{stored, unread, now}).first;
    keyOfIndex_[stored.index] = key;
    if (std::get<5>(key) != 0) {
        group.alone = true;
        // Id 0 stands for the lone message of a group, as a gathering numbers its messages from 1.
        touched_.insert({key, 0});
        return Added::Held;
    }
    // Parts in the order of their time stamps go to their messages as they come; one that
    // sorts before a part already given has every part of its group gathered anew.
    const auto order = OrderOf(stored);
    if (order < group.last) {
        Regather(key);
        return Added::Held;
    }
    group.last = order;
    // The gathering is given the address of the held entry, not of the caller's `stored`, which
    // may be gone after this call.
    touched_.insert({key, group.gathering.Add(&held->second.stored).message});
    return Added::Held;
}

// A part held under `index` taken out: its message is gathered again without it.
void PendingParts::TakeOut(int index) {
    const auto earlier = keyOfIndex_.find(index);
    if (earlier == keyOfIndex_.end())
        return;
    // Copied, because the next line erases the entry it is read from.
    const Key key = earlier->second;
    keyOfIndex_.erase(earlier);
    // The gathering still points to the erased part until Regather replaces it, so nothing may use
    // it in between.
    groups_[key].parts.erase(index);
    Regather(key);
}

void PendingParts::Regather(const Key& key) {
    Group& group = groups_[key];
    // The new gathering numbers from 1 again, so an old due or touched entry could name a
    // different message. Nothing of the waiting time is lost, as it is worked out from the arrival
    // times kept with the parts.
    for (const auto& [id, at] : group.due) due_.erase(at);
    group.due.clear();
    touched_.erase(touched_.lower_bound({key, LLONG_MIN}), touched_.upper_bound({key, LLONG_MAX}));
    if (group.parts.empty()) {
        groups_.erase(key);
        return;
    }
    if (group.alone) {
        touched_.insert({key, 0});
        return;
    }
    std::vector<const StoredDeliver*> parts;
    for (const auto& [index, held] : group.parts) parts.push_back(&held.stored);
    std::sort(parts.begin(), parts.end(), PartGathering::Earlier);
    group.gathering = PartGathering();
    for (const StoredDeliver* part : parts) group.gathering.Add(part);
    // Later parts are compared with the last one sorted, so those that follow it can be added
    // without gathering again.
    group.last = OrderOf(*parts.back());
    for (const long long id : group.gathering.Messages()) touched_.insert({key, id});
}

// Forgets what was handed out from these indexes, so it no longer makes Add answer Seen or Repeat.
void PendingParts::Release(const std::vector<int>& indexes) {
    std::erase_if(handed_, [&](const StoredDeliver& h) {
        return std::find(indexes.begin(), indexes.end(), h.index) != indexes.end();
    });
}

std::vector<ReceivedMessage> PendingParts::Take(Clock::time_point now) {
    std::vector<Joined> taken;
    std::set<MessageRef> due = std::move(touched_);
    // A moved-from set is valid but its content is unspecified, so it is emptied explicitly.
    touched_.clear();
    // The due messages are collected before any is considered, because Consider changes due_
    // through SetDue. The set also merges a message that is both touched and due.
    for (auto at = due_.begin(); at != due_.end() && at->first <= now; ++at) due.insert(at->second);
    for (const MessageRef& ref : due) Consider(ref, now, taken);
    return Hand(std::move(taken));
}

std::vector<ReceivedMessage> PendingParts::TakeAll() {
    std::vector<Joined> taken;
    for (const auto& [key, group] : groups_) {
        if (group.alone) {
            // Without a time, Consider takes the message even if parts are missing.
            Consider({key, 0}, std::nullopt, taken);
            continue;
        }
        for (const long long id : group.gathering.Messages())
            Consider({key, id}, std::nullopt, taken);
    }
    // Everything held has been chosen, so no touched entry is left to consider; Hand clears the
    // due entries itself.
    touched_.clear();
    return Hand(std::move(taken));
}

std::optional<PendingParts::Clock::time_point> PendingParts::NextDue() const {
    std::optional<Clock::time_point> next;
    if (!due_.empty())
        next = due_.begin()->first;
    // Parts came since the last Take: what is due is known once they are joined.
    for (const MessageRef& ref : touched_) {
        const auto joined = JoinedOf(ref);
        // A complete message sets no time: it is still touched, so the next Take hands it out
        // whatever the hour.
        if (joined && !joined->message.Complete())
            next = std::min(next.value_or(Clock::time_point::max()), joined->latest + wait_);
    }
    return next;
}

std::optional<PendingParts::Joined> PendingParts::JoinedOf(const MessageRef& ref) const {
    const auto group = groups_.find(ref.first);
    if (group == groups_.end())
        return std::nullopt;
    const auto& parts = group->second.parts;
    if (group->second.alone) {
        const Held& held = parts.begin()->second;
        return Joined{ref, JoinMessages({&held.stored, 1}).front(), held.arrived};
    }
    if (!group->second.gathering.Has(ref.second))
        return std::nullopt;
    Joined joined{ref, group->second.gathering.Joined(ref.second), {}};
    // The wait runs from the part that arrived last, by the clock given to Add and not by the
    // service centre's stamps.
    for (const int index : StoredIndexesOf(joined.message))
        joined.latest = std::max(joined.latest, parts.at(index).arrived);
    return joined;
}

void PendingParts::Consider(const MessageRef& ref, std::optional<Clock::time_point> now,
                            std::vector<Joined>& taken) {
    auto joined = JoinedOf(ref);
    if (!joined)
        return;
    // With a wait of 60 seconds and the last part come at second 100, the message is taken from
    // second 160 on. A further part moves that time back.
    if (!now || joined->message.Complete() || *now - joined->latest >= wait_) {
        taken.push_back(std::move(*joined));
        return;
    }
    SetDue(ref, joined->latest + wait_);
}

// Keeps at most one due entry for each message: the old one is erased through its stored iterator
// before a new one is made. No time given means only erase.
void PendingParts::SetDue(const MessageRef& ref, std::optional<Clock::time_point> due) {
    auto group = groups_.find(ref.first);
    if (group == groups_.end())
        return;
    auto& dueOf = group->second.due;
    if (const auto placed = dueOf.find(ref.second); placed != dueOf.end()) {
        due_.erase(placed->second);
        dueOf.erase(placed);
    }
    if (due)
        dueOf[ref.second] = due_.emplace(*due, ref);
}

std::vector<ReceivedMessage> PendingParts::Hand(std::vector<Joined> chosen) {
    std::sort(chosen.begin(), chosen.end(), [](const Joined& a, const Joined& b) {
        const auto ta = SortTime(a.message);
        const auto tb = SortTime(b.message);
        return ta != tb ? ta < tb : LowestIndex(a.message) < LowestIndex(b.message);
    });
    std::vector<ReceivedMessage> shown;
    for (const Joined& joined : chosen) {
        // Several chosen messages may share a group; it is erased with its last part, so it still
        // exists for each one to come.
        Group& group = groups_[joined.ref.first];
        const std::vector<int> indexes = StoredIndexesOf(joined.message);
        bool unread = false;
        for (const int index : indexes) {
            const Held& held = group.parts.at(index);
            // One unread part makes the whole message unread.
            unread = unread || held.unread;
            handed_.push_back(held.stored);
            keyOfIndex_.erase(index);
        }
        // Must precede the erasing of the group, which holds the iterator to the due entry.
        SetDue(joined.ref, std::nullopt);
        // The gathering forgets the message before its parts go.
        if (!group.alone)
            group.gathering.Remove(joined.ref.second);
        for (const int index : indexes) group.parts.erase(index);
        if (group.parts.empty())
            groups_.erase(joined.ref.first);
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
        // The same message at the same index is one listed again. At another index only a message
        // with a concatenation header counts as a repeat; one without is let through as new.
        if (h.index == stored.index)
            return Added::Seen;
        if (part)
            return Added::Repeat;
    }
    return std::nullopt;
}

}  // namespace sms
