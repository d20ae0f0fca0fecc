#pragma once

#include <optional>
#include <string>
#include <string_view>

// An SMS-SUBMIT TPDU (3GPP TS 23.040 9.2.2.2) as AT+CMGS takes it in PDU mode
// (TS 27.005 3.5.1): hex digits, the SMSC address first, then `declaredLength` octets.
struct SubmitMessage {
    std::string destination;  // digits, "+" in front for an international number
    int messageReference = 0;
    bool serviceCentreGiven = false;  // else the modem's own (AT+CSCA) is to be used
    bool data = false;                // 8-bit data: body holds the octets; else UTF-8 text
    std::string body;
};

struct SubmitDecoding {
    std::optional<SubmitMessage> message;
    std::string error;  // why the PDU was refused
};

SubmitDecoding DecodeSubmitPdu(std::string_view hex, int declaredLength);

// TS 23.038 4: the alphabet that a data coding scheme names; empty when unsupported.
enum class Alphabet { Gsm7, Data8, Ucs2 };
std::optional<Alphabet> AlphabetOf(int dcs);
