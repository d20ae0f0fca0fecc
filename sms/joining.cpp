#include "sms/joining.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace sms {
namespace {

using Key = std::tuple<std::string, int, bool, int, int>;

Key KeyOf(const DeliverMessage& m) {
    const Concatenation& c = *m.userData.concatenation;
    return {m.sender.text, m.sender.type, c.wideReference, c.reference, c.count};
}

int SequenceOf(const StoredDeliver* part) {
    return part->message.userData.concatenation->sequence;
}

// The parts of one message found so far, by part number, and the span of their time stamps.
struct Gathered {
    std::map<int, const StoredDeliver*> parts;
    std::vector<int> duplicates;
    std::int64_t earliest = 0;
    std::int64_t latest = 0;
    bool timed = false;  // some part has a valid time stamp

    // Seconds from the span to a time; a part without a valid stamp is near every message.
    std::int64_t Distance(const Timestamp& t) const {
        if (!t.valid || !timed)
            return 0;
        const std::int64_t s = t.UtcSeconds();
        return s < earliest ? earliest - s : s > latest ? s - latest : 0;
    }
    void Add(const StoredDeliver* part) {
        parts.emplace(SequenceOf(part), part);
        const Timestamp& t = part->message.serviceCentreTime;
        if (!t.valid)
            return;
        const std::int64_t s = t.UtcSeconds();
        earliest = timed ? std::min(earliest, s) : s;
        latest = timed ? std::max(latest, s) : s;
        timed = true;
    }
    bool HasCopy(const StoredDeliver* part) const {
        const auto found = parts.find(SequenceOf(part));
        if (found == parts.end())
            return false;
        const UserData& held = found->second->message.userData;
        const UserData& other = part->message.userData;
        return held.alphabet == other.alphabet && held.units == other.units &&
               held.text == other.text;
    }
};

// The message in reach that lacks the part's number and is nearest in time; null for none.
Gathered* NearestLacking(std::vector<Gathered>& messages, const StoredDeliver* part) {
    Gathered* nearest = nullptr;
    std::int64_t best = kPartsWindowSeconds + 1;
    for (auto& m : messages) {
        const std::int64_t d = m.Distance(part->message.serviceCentreTime);
        if (d < best && !m.parts.contains(SequenceOf(part))) {
            nearest = &m;
            best = d;
        }
    }
    return nearest;
}

void Place(std::vector<Gathered>& messages, const StoredDeliver* part) {
    for (auto& m : messages) {
        if (m.Distance(part->message.serviceCentreTime) <= kPartsWindowSeconds && m.HasCopy(part)) {
            m.duplicates.push_back(part->index);
            return;
        }
    }
    if (Gathered* m = NearestLacking(messages, part)) {
        m->Add(part);
        return;
    }
    messages.emplace_back().Add(part);
}

bool Earlier(const StoredDeliver* a, const StoredDeliver* b) {
    const Timestamp& ta = a->message.serviceCentreTime;
    const Timestamp& tb = b->message.serviceCentreTime;
    const std::int64_t sa = ta.valid ? ta.UtcSeconds() : 0;
    const std::int64_t sb = tb.valid ? tb.UtcSeconds() : 0;
    return sa != sb ? sa < sb : a->index < b->index;
}

// Texts of the parts in order: a run of parts in one alphabet is read as one.
struct TextBuilder {
    std::string text;
    std::string units;
    Alphabet alphabet = Alphabet::Gsm7;

    void Add(const UserData& part) {
        if (part.units.empty() && !part.text.empty()) {  // made by hand, not decoded
            Flush();
            text += part.text;
            return;
        }
        if (!units.empty() && part.alphabet != alphabet)
            Flush();
        alphabet = part.alphabet;
        units += part.units;
    }
    void Flush() {
        text += TextOfUnits(alphabet, units);
        units.clear();
    }
};

// The earliest valid time stamp of the parts; the first part's when none is valid.
Timestamp EarliestStamp(const Gathered& gathered) {
    const StoredDeliver* earliest = gathered.parts.begin()->second;
    for (const auto& [sequence, part] : gathered.parts) {
        const Timestamp& t = part->message.serviceCentreTime;
        if (t.valid && (!earliest->message.serviceCentreTime.valid || Earlier(part, earliest)))
            earliest = part;
    }
    return earliest->message.serviceCentreTime;
}

JoinedMessage JoinedOf(const Gathered& gathered) {
    const DeliverMessage& first = gathered.parts.begin()->second->message;
    const Concatenation& c = *first.userData.concatenation;
    JoinedMessage joined{first.sender,
                         EarliestStamp(gathered),
                         first.userData.alphabet,
                         {},
                         c.count,
                         c.reference,
                         {},
                         {},
                         gathered.duplicates};
    TextBuilder builder;
    for (int sequence = 1; sequence <= c.count; ++sequence) {
        const auto found = gathered.parts.find(sequence);
        if (found == gathered.parts.end()) {
            builder.Flush();
            builder.text += MissingPartMark(sequence, c.count);
            joined.missingParts.push_back(sequence);
            continue;
        }
        const StoredDeliver* part = found->second;
        builder.Add(part->message.userData);
        joined.indexes.push_back(part->index);
    }
    builder.Flush();
    joined.text = std::move(builder.text);
    return joined;
}

JoinedMessage Alone(const StoredDeliver& stored) {
    const DeliverMessage& m = stored.message;
    return JoinedMessage{m.sender, m.serviceCentreTime, m.userData.alphabet, m.userData.text,
                         1,        std::nullopt,        {stored.index},      {},
                         {}};
}

int LowestIndex(const JoinedMessage& m) {
    return m.indexes.empty() ? 0 : *std::min_element(m.indexes.begin(), m.indexes.end());
}

}  // namespace

std::string MissingPartMark(int sequence, int count) {
    return "[part " + std::to_string(sequence) + " of " + std::to_string(count) + " missing]";
}

std::vector<JoinedMessage> JoinMessages(std::span<const StoredDeliver> stored) {
    std::vector<JoinedMessage> joined;
    std::map<Key, std::vector<const StoredDeliver*>> groups;
    for (const auto& s : stored) {
        const auto& c = s.message.userData.concatenation;
        if (c && c->count > 1)
            groups[KeyOf(s.message)].push_back(&s);
        else
            joined.push_back(Alone(s));
    }
    for (auto& [key, parts] : groups) {
        std::sort(parts.begin(), parts.end(), Earlier);
        std::vector<Gathered> messages;
        for (const StoredDeliver* part : parts) Place(messages, part);
        for (const auto& m : messages) joined.push_back(JoinedOf(m));
    }
    std::stable_sort(joined.begin(), joined.end(),
                     [](const auto& a, const auto& b) { return LowestIndex(a) < LowestIndex(b); });
    return joined;
}

}  // namespace sms
