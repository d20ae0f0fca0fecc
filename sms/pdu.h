#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "sms/result.h"

namespace sms {

// A PDU in the hex text of TS 27.005 PDU mode: the SMSC address field, then the TPDU.
struct EncodedPdu {
    std::string hex;  // upper-case hex digits
    int length = 0;   // TPDU octets: the length that AT+CMGS takes and +CMGL, +CMGR give

    bool operator==(const EncodedPdu&) const = default;
};

EncodedPdu EncodedPduOf(std::string_view serviceCentreField, std::string_view tpdu);
// The octets of PDU hex; refused when not an even count of hex digits.
Result<std::string> OctetsOfPduHex(std::string_view hex);
// The TPDU octets of PDU hex (what its SMSC field leaves), to check a length given with it.
Result<int> TpduLength(std::string_view hex);

// TP-Message-Type-Indicator (TS 23.040 9.2.3.1) of a TPDU as a modem stores it: messages
// received and reports in the network-to-phone form, messages to send in the other.
enum class MessageType { Deliver = 0, Submit = 1, StatusReport = 2, Reserved = 3 };
inline MessageType MessageTypeOf(int firstOctet) {
    return static_cast<MessageType>(firstOctet & 0x03);
}

// Octets read front to back; a read past the end is refused by the caller's check of Has().
class OctetReader {
public:
    explicit OctetReader(std::string_view octets) : octets_(octets) {}
    bool Has(std::size_t count) const { return count <= octets_.size() - at_; }
    int Next() { return static_cast<unsigned char>(octets_[at_++]); }
    std::string_view Take(std::size_t count) {
        const auto part = octets_.substr(at_, count);
        at_ += part.size();
        return part;
    }
    std::string_view Rest() const { return octets_.substr(at_); }
    void Skip(std::size_t count) { at_ += std::min(count, octets_.size() - at_); }

private:
    std::string_view octets_;
    std::size_t at_ = 0;
};

}  // namespace sms
