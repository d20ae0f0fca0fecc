#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cli_output.h"
#include "sms/coding.h"

// What telvara prints of messages read in PDU mode: received messages with the parts of a long
// one joined into one line, status reports and messages stored to be sent each as such.
//
// A line has the fields of a text-mode line: index, status, number, time stamp, text. A joined
// message names the index of each of its parts in part order ("4,7,5"), a missing part as "-",
// and copies of a part after the parts ("4,7,5 (copy: 9)"); its text marks a missing part as
// "[part 2 of 3 missing]". A status report has "report" for status and says what became of the
// message it reports on.

// A stored message as AT+CMGL=4 and AT+CMGR give it in PDU mode.
using StoredPduEntry = sms::StoredPduEntry;

// Every entry, in the order of each message's lowest index. An entry that cannot be decoded is
// told on err and the others printed; false when there was one.
bool PrintStoredPdus(std::span<const StoredPduEntry> entries, CliOutput& output);

// The entry decoded, or its failure told on err.
std::optional<sms::StoredPdu> DecodedEntry(const StoredPduEntry& entry, CliOutput& output);

// A report or a message stored to be sent, as it is shown.
std::variant<ShownMessage, ShownReport> ShownOfOther(const StoredPduEntry& entry,
                                                     const sms::StoredPdu& pdu);
ShownMessage ShownOfOutgoing(const sms::StoredOutgoing& stored);
