/*
 * Finds the stored entries that make up the message at one index. The entry is first read by
 * itself; only when it turns out to be a part of a long message, and --part was not given, is the
 * whole storage listed and the joined message that holds the index picked out. When that listing
 * fails or has no such message, the entry alone is the result.
 */
#include "message_at_index.h"

#include <algorithm>

#include "cli_pdu_mode.h"
#include "telvara.h"

namespace {

// The message a lone entry is, when it is a part of a long one.
const sms::JoinedMessage* LongMessageOf(const sms::StoredMessages& stored) {
    // A single part still reads as one joined message, and its partCount above 1 tells that other
    // parts belong to it.
    if (stored.items.size() != 1)
        return nullptr;
    const auto* received = std::get_if<sms::ReceivedMessage>(&stored.items.front());
    return received && received->message.partCount > 1 ? &received->message : nullptr;
}

// The entries of `all` that the message holding `index` occupies.
std::vector<StoredPduEntry> EntriesWith(const std::vector<StoredPduEntry>& all, int index) {
    for (const auto& item : sms::ReadStoredMessages(all).items) {
        const auto* received = std::get_if<sms::ReceivedMessage>(&item);
        if (!received)
            continue;
        const std::vector<int> indexes = sms::StoredIndexesOf(received->message);
        if (std::find(indexes.begin(), indexes.end(), index) == indexes.end())
            continue;
        // Copied from `all` rather than built from the joined message, so each keeps its own
        // status and PDU, in the order listed.
        std::vector<StoredPduEntry> entries;
        for (const auto& entry : all)
            if (std::find(indexes.begin(), indexes.end(), entry.index) != indexes.end())
                entries.push_back(entry);
        return entries;
    }
    return {};
}

}  // namespace

std::optional<std::vector<StoredPduEntry>> EntriesOfMessageAt(Telvara& mm,
                                                             const CliRequest& request,
                                                             CliOutput& output,
                                                             std::int16_t index) {
    StoredPduEntry entry{index, 0, {}};
    const int read = InPduMode(mm, output, [&] {
        return mm.ReadStoredPdu(index, entry.status, entry.pdu)
                   ? kExitDone
                   : output.Failed("no message read at index " + std::to_string(index));
    });
    if (read != kExitDone)
        return std::nullopt;
    std::vector<StoredPduEntry> alone{entry};
    if (request.part || !LongMessageOf(sms::ReadStoredMessages(alone)))
        return alone;
    const auto all = ListAllPdus(mm, request, output);
    if (!all) {
        output.Warning("the other parts of the message at index " + std::to_string(index) +
                       " could not be listed: the entry alone");
        return alone;
    }
    auto entries = EntriesWith(*all, index);
    // Empty when no received message of the listing holds the index, as when the storage changed
    // between the read and the listing.
    return entries.empty() ? alone : entries;
}
