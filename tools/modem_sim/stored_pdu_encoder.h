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
