/*
 * Divides the parts of one key into messages and joins each message's text. Add looks first for a
 * message that holds the part already, then for the nearest that lacks its number, and begins a
 * new one last. Join and Remove keep four lookups in step with the messages: the timed and untimed
 * sets, the count per part number and the copy keys. Parts must come in the order of Earlier,
 * since the nearness search stops early on the strength of it. Only pointers to parts are held,
 * and Remove and Joined read through them.
 */
#include "sms/part_gathering.h"

#include <algorithm>

namespace sms {
namespace {

int SequenceOf(const StoredDeliver* part) {
    return part->message.userData.concatenation->sequence;
}

// An unreadable stamp counts as 0 and so sorts before any stamp later than 1970.
std::int64_t SortSeconds(const Timestamp& t) {
    return t.valid ? t.UtcSeconds() : 0;
}

// Texts of the parts in order: a run of parts in one alphabet is read as one.
struct TextBuilder {
    std::string text;
    std::string units;
    Alphabet alphabet = Alphabet::Gsm7;

    // Units are collected and not read at once, so that a character cut between two parts is whole
    // again when Flush reads them.
    void Add(const UserData& part) {
        if (part.units.empty() && !part.text.empty()) {  // made by hand, not decoded
            Flush();
            text += part.text;
            return;
        }
        // Units of different alphabets cannot be read as one run, so the run so far is read under
        // its own alphabet before that changes.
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

}  // namespace

bool PartGathering::Earlier(const StoredDeliver* a, const StoredDeliver* b) {
    const std::int64_t sa = SortSeconds(a->message.serviceCentreTime);
    const std::int64_t sb = SortSeconds(b->message.serviceCentreTime);
    return sa != sb ? sa < sb : a->index < b->index;
}

// The size of the units fixes where they end and the text begins: units "ab" with text "c" give
// "2/abc", units "a" with text "bc" give "1/abc".
std::string PartGathering::CopyKey(int sequence, const UserData& data) {
    std::string key = std::to_string(sequence);
    key += '/';
    key += static_cast<char>(data.alphabet);
    key += std::to_string(data.units.size());
    key += '/';
    key += data.units;
    key += data.text;
    return key;
}

// Seconds from the message's span to a time; a part without a valid stamp is near every
// message.
std::int64_t PartGathering::Distance(const Message& message, const Timestamp& time) const {
    if (!time.valid || !message.timed)
        return 0;
    // For a span from 100 to 200, a time of 90 is 10 away, 260 is 60 away and 150 is 0 away.
    const std::int64_t s = time.UtcSeconds();
    return s < message.earliest ? message.earliest - s
           : s > message.latest ? s - message.latest
                                : 0;
}

PartGathering::Placed PartGathering::Add(const StoredDeliver* part) {
    // Ids start at 1, so 0 can mean none here and below. The copy test has to come first, or a
    // copy would go to another message that lacks its number, or begin one.
    if (const long long holder = CopyHolder(part)) {
        // Only the index of a copy is kept; its time stamp does not widen the message's span.
        messages_.at(holder).duplicates.push_back(part->index);
        return {holder, true};
    }
    if (const long long nearest = NearestLacking(part)) {
        Join(nearest, messages_.at(nearest), part);
        return {nearest, false};
    }
    return {Begin(part), false};
}

long long PartGathering::CopyHolder(const StoredDeliver* part) {
    const auto found = copies_.find(CopyKey(SequenceOf(part), part->message.userData));
    if (found == copies_.end())
        return 0;
    long long first = 0;
    // Ids stand in the order the messages received this part, which need not be the order they
    // began, so the lowest in reach is searched for.
    for (const long long id : found->second)
        if ((first == 0 || id < first) &&
            Distance(messages_.at(id), part->message.serviceCentreTime) <= kPartsWindowSeconds)
            first = id;
    return first;
}

long long PartGathering::NearestLacking(const StoredDeliver* part) const {
    const int sequence = SequenceOf(part);
    const auto having = having_.find(sequence);
    // When every message has this number already, the scan could find nothing; this keeps a long
    // run of equal part numbers cheap.
    if (having != having_.end() && having->second == messages_.size())
        return 0;
    const auto lacks = [&](long long id) { return !messages_.at(id).parts.contains(sequence); };
    const Timestamp& time = part->message.serviceCentreTime;
    long long best = 0;
    // One second past the window, so that a message 3600 seconds away is taken and one 3601 away
    // is not: it is no nearer, and no id is below the 0 in `best`.
    std::int64_t bestDistance = kPartsWindowSeconds + 1;
    // The set is in id order and an untimed message is at distance 0, so the first that lacks the
    // number is the first begun.
    for (const long long id : untimed_)
        if (lacks(id)) {
            best = id;
            bestDistance = 0;
            break;
        }
    // Latest first: a later part is no nearer to those further on, whose latest is earlier.
    for (const auto& [negativeLatest, id] : timed_) {
        const std::int64_t distance = Distance(messages_.at(id), time);
        // Holds only for a part with a valid stamp; without one every distance is 0 and the whole
        // set is read for the lowest id. Equal distances do not stop the loop, as a lower id may
        // follow.
        if (time.valid && distance > bestDistance)
            break;
        if (!lacks(id))
            continue;
        if (distance < bestDistance || (distance == bestDistance && id < best)) {
            best = id;
            bestDistance = distance;
        }
    }
    return best;
}

long long PartGathering::Begin(const StoredDeliver* part) {
    const long long id = next_++;
    Message& message = messages_[id];
    // Entered as untimed before Join, which moves it to the timed set if the part's stamp is
    // valid.
    untimed_.insert(id);
    Join(id, message, part);
    return id;
}

void PartGathering::Join(long long id, Message& message, const StoredDeliver* part) {
    const int sequence = SequenceOf(part);
    message.parts.emplace(sequence, part);
    ++having_[sequence];
    copies_[CopyKey(sequence, part->message.userData)].push_back(id);
    const Timestamp& t = part->message.serviceCentreTime;
    if (!t.valid)
        return;
    // The set entry contains the latest stamp, so it must be taken out under the old value before
    // that changes.
    if (message.timed)
        timed_.erase({-message.latest, id});
    else
        untimed_.erase(id);
    const std::int64_t s = t.UtcSeconds();
    // The first valid stamp sets both ends; taking the minimum with the initial 0 would stretch
    // the span back to 1970.
    message.earliest = message.timed ? std::min(message.earliest, s) : s;
    message.latest = message.timed ? std::max(message.latest, s) : s;
    message.timed = true;
    timed_.insert({-message.latest, id});
}

// Undoes what Join entered for each part. The copy keys are built again from the parts, so these
// must still be alive when this is called. An unknown id is ignored, and ids are not given out
// again.
void PartGathering::Remove(long long id) {
    const auto found = messages_.find(id);
    if (found == messages_.end())
        return;
    const Message& message = found->second;
    for (const auto& [sequence, part] : message.parts) {
        if (--having_[sequence] == 0)
            having_.erase(sequence);
        const auto copies = copies_.find(CopyKey(sequence, part->message.userData));
        if (copies == copies_.end())
            continue;
        std::erase(copies->second, id);
        if (copies->second.empty())
            copies_.erase(copies);
    }
    if (message.timed)
        timed_.erase({-message.latest, id});
    else
        untimed_.erase(id);
    // Comes last, since `message` refers into this entry.
    messages_.erase(found);
}

std::vector<long long> PartGathering::Messages() const {
    std::vector<long long> ids;
    ids.reserve(messages_.size());
    for (const auto& [id, message] : messages_) ids.push_back(id);
    return ids;
}

// Throws for an id that is not gathered. A message has at least one part from Begin on, so reading
// the first is sound.
JoinedMessage PartGathering::Joined(long long id) const {
    const Message& gathered = messages_.at(id);
    // The earliest valid time stamp of the parts; the first part's when none is valid.
    const StoredDeliver* earliest = gathered.parts.begin()->second;
    for (const auto& [sequence, part] : gathered.parts) {
        const Timestamp& t = part->message.serviceCentreTime;
        // An invalid `earliest` is replaced without asking Earlier, which would rank it first as
        // 0.
        if (t.valid && (!earliest->message.serviceCentreTime.valid || Earlier(part, earliest)))
            earliest = part;
    }
    const DeliverMessage& first = gathered.parts.begin()->second->message;
    const Concatenation& c = *first.userData.concatenation;
    JoinedMessage joined{first.sender,
                         earliest->message.serviceCentreTime,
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
            // Units waiting from earlier parts must be read before the mark is added, or it would
            // stand ahead of their text. With part 2 of 3 missing, the result is part 1, the mark,
            // part 3.
            builder.Flush();
            builder.text += MissingPartMark(sequence, c.count);
            joined.missingParts.push_back(sequence);
            continue;
        }
        builder.Add(found->second->message.userData);
        joined.indexes.push_back(found->second->index);
    }
    builder.Flush();
    joined.text = std::move(builder.text);
    return joined;
}

}  // namespace sms
