#pragma once

#include <string>

#include "stored_message.h"

// A stored message as TS 27.005 PDU mode shows it: hex digits of an SMS-DELIVER (received
// messages) or SMS-SUBMIT (stored ones) of TS 23.040, after an empty SMSC address ("00").
// Text goes in the 7-bit default alphabet where it fits, else in UCS2; data as 8-bit data.
struct EncodedPdu {
    std::string hex;
    int length = 0;  // octets after the SMSC address, as +CMGL and +CMGR give it
};

EncodedPdu StoredPdu(const StoredMessage& message);

// The values of that PDU that text mode shows after AT+CSDH=1 (TS 27.005 3.4.2, 3.4.3).
struct PduValues {
    int addressType = 0;  // <tooa>/<toda>: 145 international, 129 unknown, 208 alphanumeric
    int firstOctet = 0;   // <fo>
    int coding = 0;       // <dcs>: 0 the 7-bit alphabet, 4 8-bit data, 8 UCS2
    int length = 0;       // <length> in text mode: characters, or octets of data
};
PduValues PduValuesOf(const StoredMessage& message);

// Whether the body fits the user data of one message: 160 characters of the 7-bit alphabet
// (an extension character takes two), 70 others, or 140 octets of data (TS 23.040 9.2.3.16).
bool FitsOneMessage(const StoredMessage& message);
