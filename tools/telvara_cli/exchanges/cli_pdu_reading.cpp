#include "cli_pdu_reading.h"

#include <algorithm>
#include <map>

namespace {

// What one line shows, with the lowest storage index of it, to order the lines by.
struct Ordered {
    int order = 0;
    std::variant<ShownMessage, ShownReport> item;
};

}  // namespace

std::optional<sms::StoredPdu> DecodedEntry(const StoredPduEntry& entry, CliOutput& output) {
    auto pdu = sms::DecodeStoredPdu(entry.pdu);
    if (!pdu) {
        output.Failed("cannot read the message at index " + std::to_string(entry.index) + ": " +
                      pdu.error);
        return std::nullopt;
    }
    return std::move(*pdu);
}

std::variant<ShownMessage, ShownReport> ShownOfOther(const StoredPduEntry& entry,
                                                     const sms::StoredPdu& pdu) {
    if (const auto* report = std::get_if<sms::StatusReport>(&pdu))
        return ShownOfReport(*report, entry.index);
    const auto& submit = std::get<sms::SubmitMessage>(pdu);
    ShownMessage shown;
    shown.indexes = {entry.index};
    shown.status = StatusName(entry.status);
    shown.from = submit.destination.text;
    shown.text = submit.userData.text;
    shown.outgoing = true;
    return shown;
}

bool PrintStoredPdus(std::span<const StoredPduEntry> entries, CliOutput& output) {
    bool allRead = true;
    std::vector<sms::StoredDeliver> received;
    std::map<int, int> statuses;
    std::vector<Ordered> lines;
    for (const auto& entry : entries) {
        auto pdu = DecodedEntry(entry, output);
        if (!pdu) {
            allRead = false;
        } else if (auto* message = std::get_if<sms::DeliverMessage>(&*pdu)) {
            received.push_back({entry.index, std::move(*message)});
            statuses[entry.index] = entry.status;
        } else {
            lines.push_back({entry.index, ShownOfOther(entry, *pdu)});
        }
    }
    for (const auto& joined : sms::JoinMessages(received)) {
        const bool unread = std::any_of(joined.indexes.begin(), joined.indexes.end(),
                                        [&](int i) { return statuses[i] == 0; });
        lines.push_back({*std::min_element(joined.indexes.begin(), joined.indexes.end()),
                         ShownOfJoined(joined, unread)});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Ordered& a, const Ordered& b) { return a.order < b.order; });
    for (const auto& line : lines)
        std::visit([&](const auto& item) { output.Shown(item); }, line.item);
    return allRead;
}
