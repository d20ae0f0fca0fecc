#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sms/joining.h"

// A received message as telvara hands it on (a line, a JSON object, a program's input), read in
// text mode or in PDU mode with the parts of a long one joined.
struct ShownMessage {
    std::vector<int> indexes;  // storage index of each part present, in part order
    std::vector<int> copies;   // storage indexes of further copies of parts
    std::string status;        // "unread", "read", "unsent", "sent"
    std::string from;          // the sender; for a message stored to be sent, its destination
    std::string time;          // ISO 8601 with its zone; empty when the modem gave none that reads
    std::string text;          // UTF-8; 8-bit data as hex digits
    int parts = 1;
    std::vector<int> missing;  // numbers of the parts not received, from 1
    std::string stamp;         // the time stamp as a line shows it: as text mode writes it
    bool outgoing = false;     // stored to be sent, not received
    std::string rawTime;       // the stamp as read when it names no valid time; else empty
    std::optional<int> reference = std::nullopt;  // of a long message's parts

    // The index a script reads or deletes the message by: its first part present.
    int Index() const { return indexes.empty() ? 0 : indexes.front(); }
};

// TS 27.005 <stat> of PDU mode: 0 received unread, 1 read, 2 stored unsent, 3 sent.
std::string StatusName(int stat);

// A joined message, unread when any of its parts was.
ShownMessage ShownOfJoined(const sms::JoinedMessage& message, bool unread);
// A message as text mode gives it, the time stamp as the modem wrote it ("07/04/30,14:05:09-20").
ShownMessage ShownOfTextMode(int index, bool unread, std::string_view number,
                             std::string_view timestamp, std::string_view text);

// "4,7,5": the storage indexes of the parts present.
std::string IndexList(const std::vector<int>& indexes);
// The index field of a line: each part's index in part order, "-" for a missing one, and the
// copies after them: "4,-,7 (copy: 9)".
std::string IndexField(const ShownMessage& message);
