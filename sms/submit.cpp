/*
 * Writes and reads the PDUs of outgoing messages, and makes a text into as many of them as it
 * needs. EncodeSubmitText reads the destination, has CutText choose the alphabet and divide the
 * text, then passes each part through EncodeSubmit. DecodeSubmit takes a single PDU apart; the
 * first octet it reads settles later how many validity octets to pass over and whether the user
 * data begins with a header. Each step that fails ends the work with its error and no partial
 * result.
 */
#include "sms/submit.h"

#include "sms/text_parts.h"

namespace sms {
namespace {

constexpr int kRejectDuplicates = 0x04;
constexpr int kValidityFormat = 0x18;
constexpr int kStatusReportRequest = 0x20;
constexpr int kHeaderIndicator = 0x40;

// TS 23.040 9.2.3.3: none, relative (one octet), enhanced or absolute (seven).
std::size_t ValidityOctets(int firstOctet) {
    // The two format bits come down to 0 to 3: a first octet of 0x11 gives 2, so one octet, while
    // 1 and 3 share the default.
    switch ((firstOctet & kValidityFormat) >> 3) {
        case 0:
            return 0;
        case 2:
            return 1;
        default:
            return 7;
    }
}

Result<SubmitMessage> Refused(std::string why) {
    return Result<SubmitMessage>::Failure("SMS-SUBMIT: " + std::move(why));
}

}  // namespace

Result<EncodedPdu> EncodeSubmit(const SubmitMessage& message) {
    const auto address = AddressFieldOf(message.destination);
    const auto centre = ServiceCentreFieldOf(message.serviceCentre);
    if (!address || !centre)
        return Result<EncodedPdu>::Failure(address ? centre.error : address.error);
    auto userData = EncodeUserData(message.userData);
    if (!userData)
        return Result<EncodedPdu>::Failure(userData.error);
    std::string tpdu;
    // The validity format bits stay clear, which tells the reader of the PDU that the length
    // follows the data coding directly.
    tpdu += static_cast<char>(static_cast<int>(MessageType::Submit) |
                              (message.rejectDuplicates ? kRejectDuplicates : 0) |
                              (message.statusReportRequest ? kStatusReportRequest : 0) |
                              (userData->hasHeader ? kHeaderIndicator : 0));
    tpdu += static_cast<char>(message.messageReference);
    tpdu += *address;
    tpdu += static_cast<char>(message.protocolIdentifier);
    tpdu += static_cast<char>(DataCodingOf(message.userData.alphabet));
    // The length is the encoder's own and not octets.size(), because TP-UDL counts septets in the
    // 7-bit alphabet.
    tpdu += static_cast<char>(userData->length);
    tpdu += userData->octets;
    return Success(EncodedPduOf(*centre, tpdu));
}

Result<SubmitMessage> DecodeSubmit(std::string_view hex) {
    auto octets = OctetsOfPduHex(hex);
    if (!octets)
        return Refused(octets.error);
    SubmitMessage message;
    std::size_t used = 0;
    auto centre = ReadServiceCentreField(*octets, used);
    if (!centre)
        return Refused(centre.error);
    message.serviceCentre = *centre;
    OctetReader reader(std::string_view(*octets).substr(used));
    if (!reader.Has(2))
        return Refused("the PDU ends before the destination");
    const int first = reader.Next();
    if (MessageTypeOf(first) != MessageType::Submit)
        return Refused("the PDU is not an SMS-SUBMIT");
    message.rejectDuplicates = first & kRejectDuplicates;
    message.statusReportRequest = first & kStatusReportRequest;
    message.messageReference = reader.Next();
    auto destination = ReadAddressField(reader.Rest(), used);
    if (!destination)
        return Refused(destination.error);
    message.destination = *destination;
    reader.Skip(used);
    const std::size_t validity = ValidityOctets(first);
    // The three octets are protocol identifier, data coding and length; with an absolute validity
    // period ten are needed. That period lies between data coding and length, so it must be
    // skipped after the one and before the other.
    if (!reader.Has(3 + validity))
        return Refused("the PDU ends before its user data");
    message.protocolIdentifier = reader.Next();
    message.dataCoding = reader.Next();
    reader.Skip(validity);
    const int length = reader.Next();
    auto alphabet = AlphabetOfDataCoding(message.dataCoding);
    if (!alphabet)
        return Refused(alphabet.error);
    auto userData = DecodeUserData(*alphabet, first & kHeaderIndicator, length, reader.Rest());
    if (!userData)
        return Refused(userData.error);
    message.userData = std::move(*userData);
    return Success(std::move(message));
}

Result<SubmitParts> EncodeSubmitText(std::string_view destination, std::string_view text,
                                     const SubmitTextOptions& options) {
    auto address = AddressOfText(destination);
    if (!address)
        return Result<SubmitParts>::Failure(address.error);
    auto cut = CutText(text, options.reference);
    if (!cut)
        return Result<SubmitParts>::Failure(cut.error);
    SubmitParts parts{cut->alphabet, {}};
    // One message serves for all parts and only its user data changes in the loop, so they share
    // destination and report request, and the message reference stays 0 in each.
    SubmitMessage message;
    message.destination = *address;
    message.statusReportRequest = options.statusReport;
    for (auto& part : cut->parts) {
        message.userData = std::move(part);
        auto pdu = EncodeSubmit(message);
        // One part that does not encode drops those already done, so the caller does not get an
        // incomplete set.
        if (!pdu)
            return Result<SubmitParts>::Failure(pdu.error);
        parts.pdus.push_back(std::move(*pdu));
    }
    return Success(std::move(parts));
}

}  // namespace sms
