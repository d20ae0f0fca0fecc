#pragma once

#include <string_view>
#include <vector>

#include "sms/address.h"
#include "sms/data_coding.h"
#include "sms/pdu.h"
#include "sms/result.h"
#include "sms/user_data.h"

namespace sms {

// SMS-SUBMIT (TS 23.040 9.2.2.2): a message from the phone to the service centre, as AT+CMGS
// takes it in PDU mode.
struct SubmitMessage {
    Address serviceCentre;  // empty: the modem's own service centre ("00")
    Address destination;
    int messageReference = 0;          // TP-MR; modems in PDU mode put in their own
    bool statusReportRequest = false;  // TP-SRR
    bool rejectDuplicates = false;     // TP-RD
    int protocolIdentifier = 0;        // TP-PID
    int dataCoding = 0;  // TP-DCS as read; encoding writes the one of userData.alphabet
    UserData userData;

    bool operator==(const SubmitMessage&) const = default;
};

// No validity period is written: the service centre keeps its own.
Result<EncodedPdu> EncodeSubmit(const SubmitMessage& message);
// The SMSC field first, as AT+CMGS receives it; a validity period of any format is passed over.
Result<SubmitMessage> DecodeSubmit(std::string_view hex);

struct SubmitTextOptions {
    int reference = 0;          // of the concatenation header, 0 to 255: one per message
    bool statusReport = false;  // ask for a status report on every part
};

struct SubmitParts {
    Alphabet alphabet = Alphabet::Gsm7;
    std::vector<EncodedPdu> pdus;  // in part order; one AT+CMGS=<length> each
};

// The SMS-SUBMIT PDUs of a UTF-8 text to a destination in "+" international or national form.
Result<SubmitParts> EncodeSubmitText(std::string_view destination, std::string_view text,
                                     const SubmitTextOptions& options = {});

}  // namespace sms
