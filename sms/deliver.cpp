/*
 * Builds SMS-DELIVER PDUs from a message or a text and reads one back from hex. Both directions go
 * through the same order of fields: service centre, first octet with the flags, sender, protocol
 * identifier, data coding, time stamp, user data length, user data. The first field that is
 * refused ends the work, and its reason is passed on. A long text is cut into parts first, and
 * each part then goes through EncodeDeliver.
 */
#include "sms/deliver.h"

#include "sms/text_parts.h"

namespace sms {
namespace {

// Inverted against the struct: the bit is set when no more messages wait, so both directions
// negate it.
constexpr int kNoMoreMessages = 0x04;
constexpr int kStatusReportIndication = 0x20;
constexpr int kHeaderIndicator = 0x40;
constexpr int kReplyPath = 0x80;

Result<DeliverMessage> Refused(std::string why) {
    return Result<DeliverMessage>::Failure("SMS-DELIVER: " + std::move(why));
}

}  // namespace

Result<EncodedPdu> EncodeDeliver(const DeliverMessage& message) {
    const auto address = AddressFieldOf(message.sender);
    const auto centre = ServiceCentreFieldOf(message.serviceCentre);
    if (!address || !centre)
        return Result<EncodedPdu>::Failure(address ? centre.error : address.error);
    // Encoded before the first octet is built, because only the result tells whether the header
    // flag must be set.
    auto userData = EncodeUserData(message.userData);
    if (!userData)
        return Result<EncodedPdu>::Failure(userData.error);
    std::string tpdu;
    tpdu += static_cast<char>(static_cast<int>(MessageType::Deliver) |
                              (message.moreMessagesWaiting ? 0 : kNoMoreMessages) |
                              (message.statusReportIndication ? kStatusReportIndication : 0) |
                              (userData->hasHeader ? kHeaderIndicator : 0) |
                              (message.replyPath ? kReplyPath : 0));
    tpdu += *address;
    tpdu += static_cast<char>(message.protocolIdentifier);
    // Written from the alphabet the user data was encoded in; message.dataCoding is ignored here,
    // so a decoded message may come out with a different coding octet.
    tpdu += static_cast<char>(DataCodingOf(message.userData.alphabet));
    tpdu += TimestampOctetsOf(message.serviceCentreTime);
    tpdu += static_cast<char>(userData->length);
    tpdu += userData->octets;
    // The service centre field is handed over apart from the TPDU, since it comes before the PDU
    // proper.
    return Success(EncodedPduOf(*centre, tpdu));
}

// The message is returned only when every field was read; a refusal gives the reason with
// "SMS-DELIVER: " in front.
Result<DeliverMessage> DecodeDeliver(std::string_view hex) {
    auto octets = OctetsOfPduHex(hex);
    if (!octets)
        return Refused(octets.error);
    DeliverMessage message;
    std::size_t used = 0;
    auto centre = ReadServiceCentreField(*octets, used);
    if (!centre)
        return Refused(centre.error);
    message.serviceCentre = *centre;
    // From here positions count from the end of the service centre field, whose size `used` holds
    // until the sender is read.
    OctetReader reader(std::string_view(*octets).substr(used));
    if (!reader.Has(1))
        return Refused("the PDU ends before the sender");
    const int first = reader.Next();
    if (MessageTypeOf(first) != MessageType::Deliver)
        return Refused("the PDU is not an SMS-DELIVER");
    message.moreMessagesWaiting = !(first & kNoMoreMessages);
    message.statusReportIndication = first & kStatusReportIndication;
    message.replyPath = first & kReplyPath;
    // Rest only shows the remaining octets to ReadAddressField; the reader moves past the sender
    // with the Skip below, without which the next fields would be read from the address.
    auto sender = ReadAddressField(reader.Rest(), used);
    if (!sender)
        return Refused(sender.error);
    message.sender = *sender;
    reader.Skip(used);
    // The 3 are the protocol identifier, the data coding and the user data length, so the four
    // reads below need no check of their own.
    if (!reader.Has(3 + kTimestampOctets))
        return Refused("the PDU ends before its user data");
    message.protocolIdentifier = reader.Next();
    message.dataCoding = reader.Next();
    message.serviceCentreTime = ReadTimestamp(reader.Take(kTimestampOctets));
    const int length = reader.Next();
    auto alphabet = AlphabetOfDataCoding(message.dataCoding);
    if (!alphabet)
        return Refused(alphabet.error);
    // The alphabet must be known first, as it decides how the length and the octets are
    // understood.
    auto userData = DecodeUserData(*alphabet, first & kHeaderIndicator, length, reader.Rest());
    if (!userData)
        return Refused(userData.error);
    message.userData = std::move(*userData);
    return Success(std::move(message));
}

Result<std::vector<EncodedPdu>> EncodeDeliverText(const Address& sender, const Timestamp& time,
                                                  std::string_view text, int reference) {
    using Failure = Result<std::vector<EncodedPdu>>;
    auto cut = CutText(text, reference);
    if (!cut)
        return Failure::Failure(cut.error);
    std::vector<EncodedPdu> pdus;
    // One message serves all parts: only its user data is replaced in the loop, so sender and time
    // stamp stay the same.
    DeliverMessage message;
    message.sender = sender;
    message.serviceCentreTime = time;
    for (auto& part : cut->parts) {
        message.userData = std::move(part);
        auto pdu = EncodeDeliver(message);
        // One refused part fails the whole text; the PDUs made so far are dropped.
        if (!pdu)
            return Failure::Failure(pdu.error);
        pdus.push_back(std::move(*pdu));
    }
    return Success(std::move(pdus));
}

}  // namespace sms
