/*
 * Turns stored PDUs into what telvara shows. PrintStoredPdus takes all entries at once, since the
 * parts of a long message can be joined only when they are seen together; the other functions
 * serve a single entry.
 */
#include "cli_pdu_reading.h"

std::optional<sms::StoredPdu> DecodedEntry(const StoredPduEntry& entry, CliOutput& output) {
    auto pdu = sms::DecodeStoredPdu(entry.pdu);
    if (!pdu) {
        output.Failed("cannot read the message at index " + std::to_string(entry.index) + ": " +
                      pdu.error);
        return std::nullopt;
    }
    return std::move(*pdu);
}

// Not for received messages: past the test for a report, std::get expects a message to be sent and
// throws for another kind.
std::variant<ShownMessage, ShownReport> ShownOfOther(const StoredPduEntry& entry,
                                                     const sms::StoredPdu& pdu) {
    if (const auto* report = std::get_if<sms::StatusReport>(&pdu))
        return ShownOfReport(*report, entry.index);
    return ShownOfOutgoing({entry.index, entry.status, std::get<sms::SubmitMessage>(pdu)});
}

ShownMessage ShownOfOutgoing(const sms::StoredOutgoing& stored) {
    ShownMessage shown;
    shown.indexes = {stored.index};
    shown.status = StatusName(stored.status);
    // The field for the sender carries the destination here; `outgoing` tells the two apart.
    shown.from = stored.message.destination.text;
    shown.text = stored.message.userData.text;
    shown.outgoing = true;
    return shown;
}

bool PrintStoredPdus(std::span<const StoredPduEntry> entries, CliOutput& output) {
    // Unreadable entries come back in a list of their own, so they are told first and do not stop
    // the rest from printing.
    const sms::StoredMessages stored = sms::ReadStoredMessages(entries);
    for (const auto& entry : stored.unreadable)
        output.Failed("cannot read the message at index " + std::to_string(entry.index) + ": " +
                      entry.error);
    for (const auto& item : stored.items) {
        if (const auto* received = std::get_if<sms::ReceivedMessage>(&item))
            output.Shown(ShownOfJoined(received->message, received->unread));
        else if (const auto* report = std::get_if<sms::StoredReport>(&item))
            output.Shown(ShownOfReport(report->report, report->index));
        else
            output.Shown(ShownOfOutgoing(std::get<sms::StoredOutgoing>(item)));
    }
    return stored.unreadable.empty();
}
