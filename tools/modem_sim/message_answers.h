#pragma once

#include <string>

#include "modem_state.h"

// How a stored message shows in the answers of AT+CMGL and AT+CMGR (TS 27.005 3.4.2, 3.4.3).

// <stat> as text mode writes it, by its PDU-mode number 0 to 3; and back (4 when unknown).
std::string StatusOfNumber(int number);
int StatusNumber(const std::string& status);

// Text mode: <stat>,<oa/da>,[<alpha>],[<scts>], and the message text in the character set.
std::string HeaderFields(const Modem& modem, const StoredMessage& message);
std::string BodyText(const Modem& modem, const StoredMessage& message);
// After AT+CSDH=1, what follows those fields: in a read (TS 27.005 3.4.3) <tooa>,<fo>,<pid>,
// <dcs>,<sca>,<tosca>,<length> (a stored one has <vp> too); in a listing <tooa>,<length>.
std::string ReadHeaderValues(const Modem& modem, const StoredMessage& message);
std::string ListHeaderValues(const Modem& modem, const StoredMessage& message);
// PDU mode: `head` (e.g. "+CMGR: ") with <stat>,[<alpha>],<length>, then the PDU.
void AddPduLines(const Modem& modem, const std::string& head, const StoredMessage& message,
                 Lines& lines);
// A string field (an address, a name) in the character set: UCS2 shows it as hex digits, the
// other sets show digits as they are.
std::string Field(const Modem& modem, const std::string& text);
// An empty alpha field as the profile writes it ("" or nothing), else the name in quotes.
std::string AlphaField(const Modem& modem, const std::string& alpha);

// TS 27.005: reading or listing a received unread message makes it read.
void MarkRead(StoredMessage& message);
