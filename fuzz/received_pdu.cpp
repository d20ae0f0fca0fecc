// What a stranger's phone and the network send: SMS-DELIVER and SMS-STATUS-REPORT PDUs, decoded
// and encoded again. A PDU that decodes never crashes an encoder, and what one encodes decodes
// to the same message and encodes to the same hex.
#include <cstdlib>
#include <string>
#include <variant>

#include "sms/coding.h"
#include "report_round_trip.h"
#include "sms/hex_text.h"

namespace {

void Check(bool holds) {
    if (!holds)
        std::abort();
}

void DeliverRoundTrip(const sms::DeliverMessage& first) {
    const auto encoded = sms::EncodeDeliver(first);
    if (!encoded)
        return;  // a header element or coding that the encoder does not write
    const auto again = sms::DecodeDeliver(encoded->hex);
    Check(again.value.has_value());
    Check(again->sender == first.sender);
    // Digits that are not decimal cannot be written again: such a stamp goes as zeros.
    if (first.serviceCentreTime.decimal)
        Check(again->serviceCentreTime == first.serviceCentreTime);
    Check(again->userData.text == first.userData.text);
    Check(again->userData.concatenation == first.userData.concatenation);
    const auto twice = sms::EncodeDeliver(*again);
    Check(twice && *twice == *encoded);
}

void ReportRoundTrip(const sms::StatusReport& first) {
    const auto encoded = sms::EncodeStatusReport(first);
    if (!encoded)
        return;
    const auto again = sms::DecodeStatusReport(encoded->hex);
    Check(again && SameAfterRoundTrip(first, *again));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // As hex digits, the form a modem lists; and the raw bytes as hex, so every octet is reached.
    for (const std::string& hex : {bytes, HexTextOfBytes(bytes)}) {
        const auto stored = sms::DecodeStoredPdu(hex);
        Check(stored || !stored.error.empty());
        if (!stored)
            continue;
        if (const auto* deliver = std::get_if<sms::DeliverMessage>(&*stored)) {
            Check(sms::CodePointsOfUtf8(deliver->userData.text).value.has_value());
            DeliverRoundTrip(*deliver);
        } else if (const auto* report = std::get_if<sms::StatusReport>(&*stored)) {
            ReportRoundTrip(*report);
        }
    }
    return 0;
}
