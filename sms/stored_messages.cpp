/*
 * Decodes each stored entry and sorts it by kind: failures go to the unreadable list, reports and
 * outgoing messages straight to the items, and received messages are set aside. These are joined
 * only after the loop, since the parts of one message may lie anywhere in the listing. A last sort
 * by storage index puts the joined messages in their places among the rest.
 */
#include "sms/stored_messages.h"

#include <algorithm>
#include <map>

#include "sms/stored_pdu.h"

namespace sms {
namespace {

struct Ordered {
    int order = 0;
    StoredItem item;
};

// The message must have at least one index, as the result of min_element is dereferenced.
int LowestIndex(const JoinedMessage& message) {
    return *std::min_element(message.indexes.begin(), message.indexes.end());
}

}  // namespace

std::vector<int> StoredIndexesOf(const JoinedMessage& message) {
    std::vector<int> indexes = message.indexes;
    indexes.insert(indexes.end(), message.duplicateIndexes.begin(), message.duplicateIndexes.end());
    return indexes;
}

StoredMessages ReadStoredMessages(std::span<const StoredPduEntry> entries) {
    StoredMessages stored;
    std::vector<StoredDeliver> received;
    // Status by storage index: `received` takes only index and message, so the unread state is
    // looked up here after joining.
    std::map<int, int> statuses;
    std::vector<Ordered> items;
    for (const auto& entry : entries) {
        auto pdu = DecodeStoredPdu(entry.pdu);
        if (!pdu) {
            stored.unreadable.push_back({entry.index, pdu.error});
        } else if (auto* message = std::get_if<DeliverMessage>(&*pdu)) {
            received.push_back({entry.index, std::move(*message)});
            statuses[entry.index] = entry.status;
        } else if (auto* report = std::get_if<StatusReport>(&*pdu)) {
            items.push_back({entry.index, StoredReport{entry.index, entry.status, *report}});
        } else {
            items.push_back({entry.index, StoredOutgoing{entry.index, entry.status,
                                                         std::get<SubmitMessage>(*pdu)}});
        }
    }
    for (auto& joined : JoinMessages(received)) {
        const bool unread = std::any_of(joined.indexes.begin(), joined.indexes.end(),
                                        [&](int i) { return statuses[i] == 0; });
        // Parts at indexes 5 and 2 give 2, which puts the message ahead of a report at 3.
        const int order = LowestIndex(joined);
        items.push_back({order, ReceivedMessage{std::move(joined), unread}});
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Ordered& a, const Ordered& b) { return a.order < b.order; });
    for (auto& item : items) stored.items.push_back(std::move(item.item));
    return stored;
}

}  // namespace sms
