#pragma once

#include <optional>
#include <string>
#include <string_view>

// An SMS-SUBMIT TPDU (3GPP TS 23.040 9.2.2.2) as AT+CMGS takes it in PDU mode
// (TS 27.005 3.5.1): hex digits, the SMSC address first, then `declaredLength` octets.
struct SubmitMessage {
    std::string destination;  // digits, "+" in front for an international number
    int messageReference = 0;
    bool data = false;  // 8-bit data: body holds the octets; else UTF-8 text
    std::string body;
};

struct SubmitDecoding {
    std::optional<SubmitMessage> message;
    std::string error;  // why the PDU was refused
};

SubmitDecoding DecodeSubmitPdu(std::string_view hex, int declaredLength);
