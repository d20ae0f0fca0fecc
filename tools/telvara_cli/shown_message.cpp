/*
 * Turns messages, whether joined from parts or read in text mode, into the one form in which they
 * are shown.
 */
#include "shown_message.h"

#include "sms_timestamp_text.h"

namespace {

const char* ReadOrUnread(bool unread) {
    return unread ? "unread" : "read";
}

}  // namespace

std::string StatusName(int stat) {
    // The position is the status number: 2 gives "unsent", and 4, past the table, gives "status
    // 4".
    static const char* const names[] = {"unread", "read", "unsent", "sent"};
    return stat >= 0 && stat < 4 ? names[stat] : "status " + std::to_string(stat);
}

ShownMessage ShownOfJoined(const sms::JoinedMessage& message, bool unread) {
    // The values are matched by position, so their order must follow the fields of ShownMessage.
    return {message.indexes,     message.duplicateIndexes, ReadOrUnread(unread),
            message.sender.text, message.time.Iso8601(),   message.text,
            message.partCount,   message.missingParts};
}

ShownMessage ShownOfTextMode(int index, bool unread, std::string_view number,
                             std::string_view timestamp, std::string_view text) {
    // A text mode message stands alone: one index, no duplicates, one part, none missing.
    return {{index},
            {},
            ReadOrUnread(unread),
            std::string(number),
            sms::TimestampOfModemText(timestamp).Iso8601(),
            std::string(text),
            1,
            {}};
}

std::string IndexList(const std::vector<int>& indexes) {
    std::string list;
    for (const int index : indexes) list += (list.empty() ? "" : ",") + std::to_string(index);
    return list;
}
