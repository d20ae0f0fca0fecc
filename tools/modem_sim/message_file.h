#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "stored_message.h"

// The simulator's own file of stored messages, also the form in which the network carries
// one message. One block of "key value" lines per message, blocks apart by blank lines,
// "#" starts a comment line:
//
//   index 3                        optional; else the next free index
//   status REC UNREAD              REC UNREAD (default), REC READ, STO UNSENT, STO SENT
//   from +15551230001              the originator (or destination of a stored message)
//   alpha Mum                      optional phone book name
//   time 07/04/30,14:05:09-20      service centre time stamp
//   text Hello\nworld              UTF-8; \n \r \t \\ and \xHH escapes; or:
//   data 48656C6C6F                8-bit data as hex digits; or, for a received message:
//   pdu 0791...                    its SMS-DELIVER (hex, SMSC field first), which gives the
//                                  sender, time stamp and text; a part of a long one too
//   storage ME                     optional: the storage it is in (default: the first)
// A text or data longer than one message holds is refused.
struct FiledMessage {
    int index = 0;  // 0: none given
    StoredMessage message;
    std::string storage;  // empty: the first storage
};

struct MessageFileResult {
    std::vector<FiledMessage> messages;
    std::string error;  // "line N: ..." when the text is malformed; then no messages
};

MessageFileResult ParseMessageFile(std::string_view text);
std::string FormatMessageBlock(const StoredMessage& message);

// Puts the messages into the store; false with an error when one does not fit.
bool StoreFiledMessages(const std::vector<FiledMessage>& messages, MessageStore& store,
                        std::string& error);
