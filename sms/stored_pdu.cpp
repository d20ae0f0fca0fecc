/*
 * Looks into a PDU just far enough to learn its message type, then hands the whole hex text to the
 * decoder of that type, which reads it again from the start.
 */
#include "sms/stored_pdu.h"

namespace sms {
namespace {

template <typename T>
Result<StoredPdu> Stored(Result<T> decoded) {
    if (!decoded)
        return Result<StoredPdu>::Failure(std::move(decoded.error));
    return Success(StoredPdu(std::move(*decoded)));
}

}  // namespace

Result<StoredPdu> DecodeStoredPdu(std::string_view hex) {
    auto octets = OctetsOfPduHex(hex);
    if (!octets)
        return Result<StoredPdu>::Failure(octets.error);
    // The first octet counts the service centre octets after it: 00 puts the message's first octet
    // at position 1, 07 at 8. The check below must come before that position is read.
    const std::size_t first = 1 + static_cast<unsigned char>((*octets)[0]);
    if (first >= octets->size())
        return Result<StoredPdu>::Failure("the PDU ends after its service centre address");
    switch (MessageTypeOf(static_cast<unsigned char>((*octets)[first]))) {
        case MessageType::Deliver:
            return Stored(DecodeDeliver(hex));
        case MessageType::StatusReport:
            return Stored(DecodeStatusReport(hex));
        case MessageType::Submit:
            return Stored(DecodeSubmit(hex));
        default:
            return Result<StoredPdu>::Failure("the PDU's message type is reserved");
    }
}

}  // namespace sms
