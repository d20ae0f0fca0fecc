/*
 * Brings messages from two sources, joined PDU parts and text-mode answers, into the one
 * ShownMessage form, and writes storage indexes as text. IndexField needs `indexes` to hold only
 * the parts present, in part order, with the numbers of the absent ones in `missing`.
 */
#include "shown_message.h"

#include <algorithm>

#include "sms/timestamp_text.h"

namespace {

const char* ReadOrUnread(bool unread) {
    return unread ? "unread" : "read";
}

}  // namespace

std::string StatusName(int stat) {
    // The array is indexed by the stat number, so its order is fixed; a number outside 0 to 3
    // stays visible, 7 giving "status 7".
    static const char* const names[] = {"unread", "read", "unsent", "sent"};
    return stat >= 0 && stat < 4 ? names[stat] : "status " + std::to_string(stat);
}

ShownMessage ShownOfJoined(const sms::JoinedMessage& message, bool unread) {
    return {message.indexes,          message.duplicateIndexes,
            ReadOrUnread(unread),     message.sender.text,
            message.time.Iso8601(),   message.text,
            message.partCount,        message.missingParts,
            message.time.ShownText(), false,
            message.time.RawText(),   message.reference};
}

ShownMessage ShownOfTextMode(int index, bool unread, std::string_view number,
                             std::string_view timestamp, std::string_view text) {
    // One stored message counts as one part, with no copies and none missing. The stamp is shown
    // as given, and repeated as the raw time only when it does not parse as valid.
    return {{index},
            {},
            ReadOrUnread(unread),
            std::string(number),
            sms::TimestampOfModemText(timestamp).Iso8601(),
            std::string(text),
            1,
            {},
            std::string(timestamp),
            false,
            sms::TimestampOfModemText(timestamp).valid ? std::string() : std::string(timestamp)};
}

std::string IndexList(const std::vector<int>& indexes) {
    std::string list;
    for (const int index : indexes) list += (list.empty() ? "" : ",") + std::to_string(index);
    return list;
}

std::string IndexField(const ShownMessage& message) {
    std::string field;
    // Moves on only when an index is written, so a missing part uses none up: three parts with 2
    // missing and indexes 4 and 7 give "4,-,7". Should the indexes run out early, the remaining
    // parts also show "-".
    auto present = message.indexes.begin();
    for (int part = 1; part <= message.parts; ++part) {
        const bool missing = std::find(message.missing.begin(), message.missing.end(), part) !=
                             message.missing.end();
        if (part > 1)
            field += ',';
        field += missing || present == message.indexes.end() ? "-" : std::to_string(*present++);
    }
    // The first copy opens the bracket that the return closes: copies 9 and 12 add " (copy: 9,
    // 12)".
    for (std::size_t i = 0; i < message.copies.size(); ++i)
        field += (i ? ", " : " (copy: ") + std::to_string(message.copies[i]);
    return message.copies.empty() ? field : field + ")";
}
