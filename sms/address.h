#pragma once

#include <string>
#include <string_view>

#include "sms/result.h"

namespace sms {

// An address field of TS 23.040 9.1.2.5 (originator, destination, recipient) and the SMSC
// address of TS 24.011 8.2.5.2 that comes before the PDU.
struct Address {
    // Digits, "+" in front when the number is international; the name of an alphanumeric
    // sender as UTF-8; empty for no address.
    std::string text;
    int type = 0x81;  // type of address octet: 91 international, 81 unknown (national form)

    bool IsInternational() const { return (type & 0x70) == 0x10; }
    bool IsAlphanumeric() const { return (type & 0x70) == 0x50; }
    bool operator==(const Address&) const = default;
};

inline constexpr int kInternationalType = 0x91;
inline constexpr int kNationalType = 0x81;
inline constexpr int kAlphanumericType = 0xD0;
inline constexpr std::size_t kMostAddressDigits = 20;
inline constexpr std::size_t kMostAlphanumericSeptets = 11;

// An address as the caller writes it: "+" and digits (type 91), digits (type 81), or, where
// `alphanumericAllowed`, a name of up to eleven GSM characters (type D0, as senders have).
Result<Address> AddressOfText(std::string_view text, bool alphanumericAllowed = false);

// The field in TP form: length in semi-octets, type, value. The text is checked as
// AddressOfText checks it (a name only with the alphanumeric type).
Result<std::string> AddressFieldOf(const Address& address);
// The SMSC field: length in octets (type included), type, value; "00" alone for none.
Result<std::string> ServiceCentreFieldOf(const Address& address);

// Reading a field at the start of `octets`; `used` is set to its octets.
Result<Address> ReadAddressField(std::string_view octets, std::size_t& used);
Result<Address> ReadServiceCentreField(std::string_view octets, std::size_t& used);

}  // namespace sms
