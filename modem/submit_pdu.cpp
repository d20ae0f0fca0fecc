#include "submit_pdu.h"

#include <cstdio>

namespace {

// SMSC length 00 (the modem's stored centre), first octet 01 (SMS-SUBMIT, no validity period),
// TP-MR 03, ten address digits, type 91 (international, ISDN numbering plan).
constexpr std::string_view kHeader = "0001030A91";
// TP-PID 00, TP-DCS F5.
constexpr std::string_view kProtocolAndCoding = "00F5";
constexpr std::size_t kAddressDigits = 10;

// The address digits in semi-octets: each pair with its two characters swapped.
std::string SwappedAddressDigits(std::string_view phonenumber) {
    std::string digits;
    for (std::size_t pair = 0; pair < kAddressDigits; pair += 2) {
        if (pair + 1 < phonenumber.size())
            digits += phonenumber[pair + 1];
        if (pair < phonenumber.size())
            digits += phonenumber[pair];
    }
    return digits;
}

// TP-UDL in hex: two digits below 256 octets, more digits beyond.
std::string UserDataLength(std::size_t octets) {
    char text[20];
    std::snprintf(text, sizeof text, "%02zX", octets);
    return text;
}

}  // namespace

std::string BuildSubmitPdu(std::string_view phonenumber, std::string_view userData) {
    std::string pdu(kHeader);
    pdu += SwappedAddressDigits(phonenumber);
    pdu += kProtocolAndCoding;
    pdu += UserDataLength(userData.size() / 2);
    pdu += userData;
    return pdu;
}

int SubmitPduLength(std::string_view pdu) {
    return pdu.size() < 2 ? 0 : static_cast<int>((pdu.size() - 2) / 2);
}
