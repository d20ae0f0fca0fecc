/*
 * Builds the fields and lines that show a stored message in an answer. Text mode is put together
 * from HeaderFields, then ReadHeaderValues or ListHeaderValues, and BodyText; PDU mode comes from
 * AddPduLines alone. The modem's settings and profile are only read, and MarkRead is the one
 * function that changes the message.
 */
#include "message_answers.h"

#include <algorithm>

#include "message_pdu.h"

namespace {

// The position is the status number, and StatusOfNumber and StatusNumber both count on this order.
constexpr std::string_view kStatuses[] = {"REC UNREAD", "REC READ", "STO UNSENT", "STO SENT"};

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

bool Received(const StoredMessage& message) {
    return message.status.starts_with("REC");
}

}  // namespace

std::string Field(const Modem& modem, const std::string& text) {
    return modem.settings.characterSet == CharacterSet::Ucs2 ? EncodeText(CharacterSet::Ucs2, text)
                                                             : text;
}

std::string StatusOfNumber(int number) {
    return number >= 0 && number < 4 ? std::string(kStatuses[number]) : std::string();
}

// A status not in the table leaves std::find at the end, which gives 4.
int StatusNumber(const std::string& status) {
    return static_cast<int>(std::find(std::begin(kStatuses), std::end(kStatuses), status) -
                            std::begin(kStatuses));
}

std::string AlphaField(const Modem& modem, const std::string& alpha) {
    if (alpha.empty())
        return modem.profile.quotedEmptyAlpha ? "\"\"" : "";
    return Quoted(Field(modem, alpha));
}

// A stored message to send has no time stamp: its field stays empty.
std::string HeaderFields(const Modem& modem, const StoredMessage& message) {
    std::string fields = Quoted(message.status) + "," + Quoted(Field(modem, message.address)) +
                         "," + AlphaField(modem, message.alpha) + ",";
    return fields + (Received(message) ? Quoted(message.timestamp) : "");
}

// 8-bit data and UCS2 text show as hex digits of their octets whatever the character set
// (TS 27.005 3.1, <data>), so that no character is lost to the set.
std::string BodyText(const Modem& modem, const StoredMessage& message) {
    if (message.data)
        return HexOfBytes(message.body);
    // The coding comes from the message's PDU, not from the chosen character set: a body whose PDU
    // is UCS2 shows as hex digits even while another set is selected.
    if (PduValuesOf(message).coding == sms::DataCodingOf(sms::Alphabet::Ucs2))
        return EncodeText(CharacterSet::Ucs2, message.body);
    return EncodeText(modem.settings.characterSet, message.body);
}

// The result is appended straight to HeaderFields, so its commas depend on how that ended. A
// received message ends in a quoted time and needs a leading comma: ,145,4,0,0,"+1555",145,5. A
// stored one ends in a comma already: 129,1,0,0,,"+1555",145,5, where the empty field is the
// validity period.
std::string ReadHeaderValues(const Modem& modem, const StoredMessage& message) {
    if (!modem.settings.showTextHeaderValues)
        return {};
    const PduValues values = PduValuesOf(message);
    const std::string& centre = modem.settings.serviceCentre;
    // The centre's type follows from its first character alone: 145 with a "+", 129 for anything
    // else, an empty centre included.
    const std::string centreFields =
        Quoted(Field(modem, centre)) + "," + (centre.starts_with("+") ? "145" : "129");
    const std::string pduFields = std::to_string(values.addressType) + "," +
                                  std::to_string(values.firstOctet) + ",0," +
                                  std::to_string(values.coding) + ",";
    const std::string length = "," + std::to_string(values.length);
    // A stored one's fields end with an empty time stamp's comma; it has no validity period.
    if (!Received(message))
        return pduFields + "," + centreFields + length;
    return "," + pduFields + centreFields + length;
}

std::string ListHeaderValues(const Modem& modem, const StoredMessage& message) {
    if (!modem.settings.showTextHeaderValues)
        return {};
    const PduValues values = PduValuesOf(message);
    return "," + std::to_string(values.addressType) + "," + std::to_string(values.length);
}

void AddPduLines(const Modem& modem, const std::string& head, const StoredMessage& message,
                 Lines& lines) {
    const sms::EncodedPdu pdu = PduOfMessage(message);
    // The length and the hex come from one EncodedPdu, so the two lines agree. An unread message
    // without a name gives "+CMGR: 0,,24" or, with a quoted empty alpha, "+CMGR: 0,"",24".
    lines.push_back(head + std::to_string(StatusNumber(message.status)) + "," +
                    AlphaField(modem, message.alpha) + "," + std::to_string(pdu.length));
    lines.push_back(pdu.hex);
}

// HeaderFields and AddPduLines read the status at the time of the call, so an answer that is to
// show the message as unread has to be built before this. Other statuses stay as they are.
void MarkRead(StoredMessage& message) {
    if (message.status == "REC UNREAD")
        message.status = "REC READ";
}
