/*
 * Turns a stored message into the PDU that a modem would show for it, and answers what the
 * text-mode headers need of the same encoding. Encoded picks the alphabet and packs the body, and
 * StoredPdu, PduValuesOf and FitsOneMessage all build on it, so they agree on the coding. The
 * status decides the layout: "REC ..." gives an SMS-DELIVER with a timestamp, anything else an
 * SMS-SUBMIT without one.
 */
#include "stored_pdu_encoder.h"

#include <algorithm>
#include <cstdio>

#include "character_set.h"
#include "gsm_alphabet.h"
#include "utf8.h"

namespace {

constexpr char kDeliverFirstOctet = 0x04;  // SMS-DELIVER, no more messages to send
constexpr char kSubmitFirstOctet = 0x01;
constexpr int kTypeInternational = 0x91;
constexpr int kTypeUnknown = 0x81;
constexpr int kTypeAlphanumeric = 0xD0;
constexpr int kCodingGsm7 = 0x00;
constexpr int kCodingData8 = 0x04;
constexpr int kCodingUcs2 = 0x08;
constexpr std::size_t kUserDataOctets = 140;
constexpr std::size_t kUserDataSeptets = 160;

char Octet(int value) {
    return static_cast<char>(value & 0xFF);
}

// Two decimal digits as swapped semi-octets (TS 23.040 9.1.2.3).
char SwappedDigits(int value) {
    // 25 becomes 0x52: the units go in the high half.
    return Octet((value % 10) << 4 | (value / 10) % 10);
}

bool IsDialNumber(const std::string& address) {
    const std::string digits = address.starts_with("+") ? address.substr(1) : address;
    return !digits.empty() &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int TypeOfAddress(const std::string& address) {
    if (!IsDialNumber(address))
        return kTypeAlphanumeric;
    return address.starts_with("+") ? kTypeInternational : kTypeUnknown;
}

// TS 23.040 9.1.2.5: length in semi-octets, type of address, value.
std::string Address(const std::string& address) {
    if (!IsDialNumber(address)) {
        const std::string septets = GsmSeptetsOfUtf8(address);
        const std::string packed = PackSeptets(septets);
        // The length counts the semi-octets in use, rounded up: 7 septets are 49 bits, so (49 + 3)
        // / 4 = 13. An empty address also comes here, with length 0.
        return std::string{Octet((septets.size() * 7 + 3) / 4), Octet(kTypeAlphanumeric)} + packed;
    }
    const std::string digits = address.starts_with("+") ? address.substr(1) : address;
    std::string field{Octet(digits.size()), Octet(TypeOfAddress(address))};
    // The first digit of each pair goes in the low half, and an odd last digit is filled up with
    // F: "123" gives 0x21 0xF3, with length 3. The plus sign is told by the type octet alone.
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int low = digits[i] - '0';
        const int high = i + 1 < digits.size() ? digits[i + 1] - '0' : 0x0F;
        field += Octet(high << 4 | low);
    }
    return field;
}

// TS 23.040 9.2.3.11 from "yy/MM/dd,hh:mm:ss+zz"; zeros when the text is not such a time.
std::string ServiceCentreTime(const std::string& text) {
    int f[6] = {};
    int zone = 0;
    char sign = '+';
    // All eight fields must be read. "24/05/17,10:20:30+08" starts with 0x42 0x50 0x71 and ends
    // with the zone 0x80, or 0x88 for "-08".
    if (std::sscanf(text.c_str(), "%d/%d/%d,%d:%d:%d%c%d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                    &sign, &zone) != 8)
        return std::string(7, '\0');
    std::string octets;
    for (int value : f) octets += SwappedDigits(value);
    // The zone in quarter hours; bit 3 of its octet is the sign.
    return octets +
           Octet(static_cast<unsigned char>(SwappedDigits(zone)) | (sign == '-' ? 0x08 : 0));
}

struct UserData {
    int coding;
    int length;  // septets for the 7-bit alphabet, else octets
    std::string octets;
};

// The 7-bit alphabet where it holds the whole text, else UCS2 (TS 23.038 4).
UserData Encoded(const StoredMessage& message) {
    if (message.data)
        return {kCodingData8, static_cast<int>(message.body.size()), message.body};
    const std::string septets = GsmSeptetsOfUtf8(message.body);
    // The round trip is the test: a character that the 7-bit alphabet lacks does not come back the
    // same, and the whole text then goes as UCS2.
    if (Utf8OfGsmSeptets(septets) == message.body)
        return {kCodingGsm7, static_cast<int>(septets.size()), PackSeptets(septets)};
    const std::string units = *BytesOfHex(EncodeText(CharacterSet::Ucs2, message.body));
    return {kCodingUcs2, static_cast<int>(units.size()), units};
}

bool Received(const StoredMessage& message) {
    return message.status.starts_with("REC");
}

}  // namespace

EncodedPdu StoredPdu(const StoredMessage& message) {
    const UserData data = Encoded(message);
    std::string tpdu;
    if (Received(message)) {
        tpdu = std::string{kDeliverFirstOctet} + Address(message.address) + Octet(0) +
               Octet(data.coding) + ServiceCentreTime(message.timestamp);
    } else {
        tpdu = std::string{kSubmitFirstOctet, Octet(0)} + Address(message.address) + Octet(0) +
               Octet(data.coding);
    }
    // The length field is one octet, so it is right only for a body within the limits of
    // FitsOneMessage.
    tpdu += Octet(data.length) + data.octets;
    // The leading "00" is an empty service centre field; the length that goes with the PDU leaves
    // it out.
    return {"00" + HexOfBytes(tpdu), static_cast<int>(tpdu.size())};
}

PduValues PduValuesOf(const StoredMessage& message) {
    const UserData data = Encoded(message);
    // Counts characters for text, not the units of the PDU: "Жук" gives 3 here, while its UCS2
    // user data has length 6.
    const int length = message.data ? static_cast<int>(message.body.size())
                                    : static_cast<int>(CodePointsOfUtf8(message.body).size());
    return {TypeOfAddress(message.address),
            Received(message) ? kDeliverFirstOctet : kSubmitFirstOctet, data.coding, length};
}

bool FitsOneMessage(const StoredMessage& message) {
    const UserData data = Encoded(message);
    // The limit is in the unit of `data.length`: 160 septets pack into the same 140 octets. UCS2
    // text of 70 two-octet characters just fits, and 71 make 142 octets, too many.
    const std::size_t most = data.coding == kCodingGsm7 ? kUserDataSeptets : kUserDataOctets;
    return static_cast<std::size_t>(data.length) <= most;
}
