#pragma once

#include <string>
#include <string_view>

#include "sms/coding.h"
#include "stored_message.h"

// A stored message in PDU form (TS 27.005 PDU mode, TS 23.040), through the suite's coding:
// the simulator codes nothing of its own.

// The PDU that PDU mode shows: the one the message came in, else its fields encoded, as an
// SMS-DELIVER (received) or SMS-SUBMIT (stored to be sent); text in the GSM 7-bit alphabet
// where it fits, else UCS2; data as 8-bit data.
sms::EncodedPdu PduOfMessage(const StoredMessage& message);

// The values of that PDU that text mode shows after AT+CSDH=1 (TS 27.005 3.4.2, 3.4.3).
struct PduValues {
    int addressType = 0;  // <tooa>/<toda>: 145 international, 129 unknown, 208 alphanumeric
    int firstOctet = 0;   // <fo>
    int coding = 0;       // <dcs>: 0 the 7-bit alphabet, 4 8-bit data, 8 UCS2
    int length = 0;       // <length> in text mode: characters, or octets of data
};
PduValues PduValuesOf(const StoredMessage& message);

// Whether the body fits the user data of one message: 160 characters of the 7-bit alphabet
// (an extension character takes two), 70 UCS2 units, or 140 octets of data.
bool FitsOneMessage(const StoredMessage& message);

// A received message kept as its SMS-DELIVER: the text-mode fields read from the PDU.
sms::Result<StoredMessage> ReceivedMessageOf(std::string_view deliverHex);

// The SMS-SUBMIT of AT+CMGS=<length> in PDU mode; refused also when its TPDU is not
// `declaredLength` octets long.
sms::Result<sms::SubmitMessage> DecodeSubmission(std::string_view hex, int declaredLength);

// What the network delivers of a submitted message to the other phone: an SMS-DELIVER from
// `sender`, stamped `time` ("yy/MM/dd,hh:mm:ss+zz"), with the user data as it was sent (its
// alphabet, the part of a concatenated message that it is).
sms::Result<StoredMessage> DeliveredMessage(const sms::SubmitMessage& submit,
                                            const std::string& sender, const std::string& time);
