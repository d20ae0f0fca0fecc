#pragma once

#include <string_view>
#include <vector>

#include "sms/address.h"
#include "sms/pdu.h"
#include "sms/result.h"
#include "sms/timestamp.h"
#include "sms/user_data.h"

namespace sms {

// SMS-DELIVER (TS 23.040 9.2.2.1): a message from the service centre to the phone, as a modem
// lists it with AT+CMGL=4 and reads it with AT+CMGR in PDU mode.
struct DeliverMessage {
    Address serviceCentre;  // empty when the PDU names none
    Address sender;         // TP-OA: international, national or an alphanumeric name
    Timestamp serviceCentreTime;
    int protocolIdentifier = 0;  // TP-PID
    int dataCoding = 0;          // TP-DCS as read; encoding writes the one of userData.alphabet
    bool moreMessagesWaiting = false;     // TP-MMS clear
    bool statusReportIndication = false;  // TP-SRI
    bool replyPath = false;               // TP-RP
    UserData userData;

    bool operator==(const DeliverMessage&) const = default;
};

Result<EncodedPdu> EncodeDeliver(const DeliverMessage& message);
// The SMSC field first. Refused, with the reason: not hex, not an SMS-DELIVER, cut short.
Result<DeliverMessage> DecodeDeliver(std::string_view hex);

// The SMS-DELIVER PDUs of a UTF-8 text: one, or the parts of a concatenated message with the
// given reference, all with the same sender and time stamp.
Result<std::vector<EncodedPdu>> EncodeDeliverText(const Address& sender, const Timestamp& time,
                                                  std::string_view text, int reference);

}  // namespace sms
