/*
 * Translates between stored messages and SMS PDUs. PduOfMessage returns the PDU a message came
 * with or else encodes its fields, and PduValuesOf decodes that same PDU for the header values.
 * ReceivedMessageOf goes the other way and keeps the hex beside the fields. A submitted message
 * passes through DecodeSubmission and can then go to DeliveredMessage, which encodes it anew as a
 * delivery and reads that back with ReceivedMessageOf.
 */
#include "message_pdu.h"

#include <cstdio>

#include "character_set.h"
#include "sms/gsm_alphabet.h"

namespace {

constexpr int kDeliverFirstOctet = 0x04;  // SMS-DELIVER, no more messages waiting
constexpr int kSubmitFirstOctet = 0x01;   // SMS-SUBMIT without a validity period
constexpr int kHeaderIndicator = 0x40;    // TP-UDHI

bool Received(const StoredMessage& message) {
    return message.status.starts_with("REC");
}

// The address of a filed message: "+" and digits, digits, or a name; a name longer than a
// PDU carries (eleven GSM characters) is cut to what it carries. A PDU names an address
// always: a message filed without one shows "0".
sms::Address AddressOf(const std::string& text) {
    if (text.empty())
        return {"0", sms::kNationalType};
    // Numbers are tried first; only text that is not an address is treated as a name.
    if (auto address = sms::AddressOfText(text, true))
        return *address;
    auto name = sms::CodePointsOfUtf8(text).value.value_or(U"?");
    std::u32string carried;
    for (char32_t c : name) {
        if (carried.size() == sms::kMostAlphanumericSeptets)
            break;
        // A character without a GSM form is replaced one for one, so the rest of the name keeps
        // its place.
        carried += sms::HasGsmForm(c) ? c : U'?';
    }
    return {sms::Utf8OfCodePoints(carried), sms::kAlphanumericType};
}

// "yy/MM/dd,hh:mm:ss+zz", the zone in quarter hours; the start of 2000 when it is none.
sms::Timestamp TimestampOf(const std::string& text) {
    int f[6] = {};
    int zone = 0;
    char sign = '+';
    // All eight parts must be read, so a time without its zone counts as none.
    // "07/04/30,14:05:09-20" gives 7, 4, 30, 14, 5, 9, '-' and 20, hence the year 2007 and zone
    // -20, five hours behind. The sign is read apart from the zone and applied below.
    if (std::sscanf(text.c_str(), "%d/%d/%d,%d:%d:%d%c%d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                    &sign, &zone) != 8)
        return {};
    // TS 23.040 9.2.3.11 gives two digits of the year; 90 to 99 are the last century's.
    const int year = f[0] >= 90 ? 1900 + f[0] : 2000 + f[0];
    return {year, f[1], f[2], f[3], f[4], f[5], sign == '-' ? -zone : zone, true};
}

sms::UserData UserDataOf(const StoredMessage& message) {
    // UserData carries 8-bit data as hex digits in its text, while a stored body holds the bytes
    // themselves; TakeUserData converts back.
    if (message.data)
        return {sms::Alphabet::Data8, std::nullopt, HexOfBytes(message.body), {}};
    const auto text = sms::CodePointsOfUtf8(message.body);
    // A body that is not valid UTF-8 has no code points to choose an alphabet by, so UCS2 is
    // named.
    const auto alphabet = text ? sms::AlphabetFor(*text) : sms::Alphabet::Ucs2;
    return {alphabet, std::nullopt, message.body, {}};
}

// The status picks the kind of PDU: a "REC" message becomes an SMS-DELIVER, any other an
// SMS-SUBMIT, which leaves the message's time stamp unused.
sms::Result<sms::EncodedPdu> EncodedFields(const StoredMessage& message) {
    if (!Received(message)) {
        sms::SubmitMessage submit;
        submit.destination = AddressOf(message.address);
        submit.userData = UserDataOf(message);
        return sms::EncodeSubmit(submit);
    }
    sms::DeliverMessage deliver;
    deliver.sender = AddressOf(message.address);
    deliver.serviceCentreTime = TimestampOf(message.timestamp);
    deliver.userData = UserDataOf(message);
    return sms::EncodeDeliver(deliver);
}

// The user data of a decoded PDU as a stored message holds it.
void TakeUserData(const sms::UserData& userData, StoredMessage& message) {
    message.data = userData.alphabet == sms::Alphabet::Data8;
    message.body = message.data ? BytesOfHex(userData.text).value_or("") : userData.text;
}

}  // namespace

sms::EncodedPdu PduOfMessage(const StoredMessage& message) {
    // A PDU that came with the message is given back unchanged. Encoding the fields again would
    // lose what they do not hold, such as the header of one part of a long message.
    if (!message.pdu.empty())
        return {message.pdu, sms::TpduLength(message.pdu).value.value_or(0)};
    // Every way into the storage checks that the body fits one message.
    auto pdu = EncodedFields(message);
    // When the fields cannot be encoded, the answer still gets a PDU: "00" with length 0.
    return pdu ? *pdu : sms::EncodedPdu{"00", 0};
}

PduValues PduValuesOf(const StoredMessage& message) {
    const auto decoded = sms::DecodeStoredPdu(PduOfMessage(message).hex);
    // Both pointers point into `decoded`, so they are good only as long as it lives.
    const sms::Address* address = nullptr;
    const sms::UserData* userData = nullptr;
    if (decoded) {
        if (const auto* deliver = std::get_if<sms::DeliverMessage>(&*decoded)) {
            address = &deliver->sender;
            userData = &deliver->userData;
        } else if (const auto* submit = std::get_if<sms::SubmitMessage>(&*decoded)) {
            address = &submit->destination;
            userData = &submit->userData;
        }
    }
    const int firstOctet = Received(message) ? kDeliverFirstOctet : kSubmitFirstOctet;
    // A PDU that decodes as neither kind still gives values: the national address type, the first
    // octet by status, and zero for coding and length.
    if (!address)
        return {sms::kNationalType, firstOctet, 0, 0};
    const auto characters = sms::CodePointsOfUtf8(message.body);
    // The length counts characters for text and octets for data: "Zoë" is four bytes but gives 3.
    // A received part of a long message has the first octet 0x04 | 0x40, shown as 68.
    return {
        address->type, firstOctet | (userData->concatenation ? kHeaderIndicator : 0),
        sms::DataCodingOf(userData->alphabet),
        static_cast<int>(message.data || !characters ? message.body.size() : characters->size())};
}

// Encodes the user data as a trial and keeps only whether that worked, so the limit is the one the
// encoder applies.
bool FitsOneMessage(const StoredMessage& message) {
    if (!message.pdu.empty())
        return true;  // one PDU: one message
    return sms::EncodeUserData(UserDataOf(message)).value.has_value();
}

sms::Result<StoredMessage> ReceivedMessageOf(std::string_view deliverHex) {
    auto deliver = sms::DecodeDeliver(deliverHex);
    if (!deliver)
        return sms::Result<StoredMessage>::Failure(deliver.error);
    // The status is not in a delivery PDU and keeps its default here; a caller that wants another
    // sets it afterwards, as the message file's "pdu" key does.
    StoredMessage message;
    message.address = deliver->sender.text;
    message.timestamp = deliver->serviceCentreTime.ModemText();
    TakeUserData(deliver->userData, message);
    message.pdu = std::string(deliverHex);
    return sms::Success(std::move(message));
}

sms::Result<sms::SubmitMessage> DecodeSubmission(std::string_view hex, int declaredLength) {
    const auto length = sms::TpduLength(hex);
    if (!length)
        return sms::Result<sms::SubmitMessage>::Failure(length.error);
    // The declared length is checked before decoding, so a mismatch is reported with both counts,
    // as in "length 20 given, 18 octets sent".
    if (*length != declaredLength)
        return sms::Result<sms::SubmitMessage>::Failure("length " + std::to_string(declaredLength) +
                                                        " given, " + std::to_string(*length) +
                                                        " octets sent");
    return sms::DecodeSubmit(hex);
}

sms::Result<StoredMessage> DeliveredMessage(const sms::SubmitMessage& submit,
                                            const std::string& sender, const std::string& time) {
    sms::DeliverMessage deliver;
    deliver.sender = AddressOf(sender);
    deliver.serviceCentreTime = TimestampOf(time);
    // Only the protocol identifier and the user data are taken over from the submission. The
    // sender and time come from the caller, and the destination is dropped.
    deliver.protocolIdentifier = submit.protocolIdentifier;
    deliver.userData = submit.userData;
    const auto pdu = sms::EncodeDeliver(deliver);
    if (!pdu)
        return sms::Result<StoredMessage>::Failure(pdu.error);
    // Reading the new PDU back fills the fields from it, so the message's text and its PDU cannot
    // differ.
    return ReceivedMessageOf(pdu->hex);
}
