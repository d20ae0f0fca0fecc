/*
 * Builds PDU hex from its two fields and measures the TPDU in given hex. Both directions count the
 * service centre field out of the length.
 */
#include "sms/pdu.h"

#include "sms/hex_text.h"

namespace sms {

EncodedPdu EncodedPduOf(std::string_view serviceCentreField, std::string_view tpdu) {
    std::string octets(serviceCentreField);
    octets += tpdu;
    return EncodedPdu{HexTextOfBytes(octets), static_cast<int>(tpdu.size())};
}

Result<std::string> OctetsOfPduHex(std::string_view hex) {
    // Evenness is tested here because BytesOfHexText would accept a single last digit.
    auto octets = hex.size() % 2 == 0 ? BytesOfHexText(hex) : std::nullopt;
    if (!octets || octets->empty())
        return Result<std::string>::Failure("a PDU is an even number of hex digits");
    return Success(std::move(*octets));
}

Result<int> TpduLength(std::string_view hex) {
    auto octets = OctetsOfPduHex(hex);
    if (!octets)
        return Result<int>::Failure(octets.error);
    // The first octet counts those after it: with 0x07 the field takes 8 octets, so 20 octets
    // leave a TPDU of 12. OctetsOfPduHex refuses empty text, so that octet exists.
    const std::size_t serviceCentre = 1 + static_cast<unsigned char>((*octets)[0]);
    if (serviceCentre > octets->size())
        return Result<int>::Failure("the PDU ends inside its service centre address");
    return Success(static_cast<int>(octets->size() - serviceCentre));
}

}  // namespace sms
