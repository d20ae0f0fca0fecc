/*
 * Splits stored messages into those that stand alone and groups of parts with an equal key, then
 * lets a PartGathering divide each group into messages. A gathering sees the parts of one key
 * only, which is why it compares neither senders nor references. The results are put in storage
 * order at the end.
 */
#include "sms/joining.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "sms/part_gathering.h"

namespace sms {
namespace {

using Key = std::tuple<std::string, int, bool, int, int>;

// Reads the concatenation without testing it, so the message must have one.
Key KeyOf(const DeliverMessage& m) {
    const Concatenation& c = *m.userData.concatenation;
    return {m.sender.text, m.sender.type, c.wideReference, c.reference, c.count};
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
        // A header that counts a single part is treated like no header.
        if (c && c->count > 1)
            groups[KeyOf(s.message)].push_back(&s);
        else
            joined.push_back(Alone(s));
    }
    for (auto& [key, parts] : groups) {
        // PartGathering::Add needs its parts in this order, which storage order does not give.
        std::sort(parts.begin(), parts.end(), PartGathering::Earlier);
        PartGathering gathering;
        for (const StoredDeliver* part : parts) gathering.Add(part);
        for (const long long id : gathering.Messages()) joined.push_back(gathering.Joined(id));
    }
    // Indexes of copies are kept apart from `indexes`, so a copy in a lower slot does not move its
    // message forward.
    std::stable_sort(joined.begin(), joined.end(),
                     [](const auto& a, const auto& b) { return LowestIndex(a) < LowestIndex(b); });
    return joined;
}

}  // namespace sms
