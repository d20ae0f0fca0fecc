#pragma once

#include <span>
#include <string>
#include <variant>
#include <vector>

#include "sms/joining.h"
#include "sms/status_report.h"
#include "sms/submit.h"

namespace sms {

// What a modem's storage holds, read from its PDUs (AT+CMGL=4, AT+CMGR in PDU mode): received
// messages with the parts of a long one joined, status reports and messages stored to be sent,
// each as such.

// A stored PDU as a listing or a read gives it.
struct StoredPduEntry {
    int index = 0;
    int status = 0;  // TS 27.005 <stat>: 0 received unread, 1 read, 2 stored unsent, 3 sent
    std::string pdu;
};

// A received message, unread while any of its parts is.
struct ReceivedMessage {
    JoinedMessage message;
    bool unread = false;
};
struct StoredReport {
    int index = 0;
    int status = 0;
    StatusReport report;
};
struct StoredOutgoing {
    int index = 0;
    int status = 0;
    SubmitMessage message;
};
using StoredItem = std::variant<ReceivedMessage, StoredReport, StoredOutgoing>;

struct UnreadableEntry {
    int index = 0;
    std::string error;  // why its PDU does not read
};

struct StoredMessages {
    std::vector<StoredItem> items;  // in the order of each item's lowest storage index
    std::vector<UnreadableEntry> unreadable;
};

StoredMessages ReadStoredMessages(std::span<const StoredPduEntry> entries);

// The storage indexes an item occupies: each part present in part order, then the copies.
std::vector<int> StoredIndexesOf(const JoinedMessage& message);

}  // namespace sms
