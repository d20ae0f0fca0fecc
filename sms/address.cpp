/*
 * Converts phone numbers and alphanumeric sender names between their text and the address octets
 * inside a PDU. Text is classified and checked once in AddressOfText, and both writers run that
 * check again because an Address can be filled in by hand. Numbers are packed two digits to an
 * octet, names as septets, and the type octet decides which way a value is read. The two kinds of
 * field differ in their length octet: the TP form counts semi-octets of the value alone, the
 * service centre form counts octets including the type. The readers report how many octets they
 * used, so the caller can find the next field.
 */
#include "sms/address.h"

#include "sms/dial_string.h"
#include "sms/gsm_alphabet.h"
#include "sms/septets.h"
#include "sms/utf8.h"

namespace sms {
namespace {

// TS 23.040 9.1.2.3: semi-octet values 10 to 14 are "*", "#", "a", "b", "c"; 15 fills.
constexpr std::string_view kSemiOctets = "0123456789*#abc";

// The first digit of a pair goes into the low half, and an odd last digit is paired with the
// filler F: "123" becomes 21 F3. The subtraction holds for 0 to 9 only, so a "+" must be gone
// before.
std::string SemiOctetsOf(std::string_view digits) {
    std::string octets;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int low = digits[i] - '0';
        const int high = i + 1 < digits.size() ? digits[i + 1] - '0' : 0x0F;
        octets += static_cast<char>(high << 4 | low);
    }
    return octets;
}

// Needs (count + 1) / 2 octets. A filler is skipped, not counted as a digit, so a count rounded up
// to whole octets still gives the right number.
std::string DigitsOf(std::string_view octets, std::size_t count) {
    std::string digits;
    for (std::size_t i = 0; i < count; ++i) {
        const auto octet = static_cast<unsigned char>(octets[i / 2]);
        const int nibble = i % 2 == 0 ? octet & 0x0F : octet >> 4;
        if (nibble < 0x0F)
            digits += kSemiOctets[nibble];
    }
    return digits;
}

// The "+" is not sent as a digit; the type octet carries it.
std::string Digits(const Address& address) {
    return address.text.starts_with('+') ? address.text.substr(1) : address.text;
}

Result<Address> Refused(std::string why) {
    return Result<Address>::Failure(std::move(why));
}

// The value of the address after its type octet, `semiOctets` long.
Address AddressOfValue(int type, std::string_view value, std::size_t semiOctets) {
    Address address{{}, type};
    if (address.IsAlphanumeric()) {
        // Rounding down undoes the rounding up in AddressFieldOf: 20 semi-octets are 80 bits,
        // which hold 11 whole septets. If unpacking gives nothing, the name is empty.
        const auto septets = UnpackSeptets(value, semiOctets * 4 / 7).value_or("");
        address.text = Utf8OfCodePoints(TextOfGsmSeptets(septets));
    } else {
        address.text = (address.IsInternational() ? "+" : "") + DigitsOf(value, semiOctets);
    }
    return address;
}

}  // namespace

Result<Address> AddressOfText(std::string_view text, bool alphanumericAllowed) {
    if (IsDialString(text)) {
        const bool international = text.starts_with('+');
        // The bool counts as 1, so a "+" is left out of the limit: "+" and 20 digits pass.
        if (text.size() - international > kMostAddressDigits)
            return Refused("a number has at most 20 digits");
        return Success(
            Address{std::string(text), international ? kInternationalType : kNationalType});
    }
    if (!alphanumericAllowed)
        return Refused("\"" + std::string(text) + "\" is not a phone number (+ and digits)");
    auto codePoints = CodePointsOfUtf8(text);
    std::string septets;
    // The order matters: codePoints is dereferenced only once it is known to hold a value, and the
    // size is right only after the septets are appended.
    if (!codePoints || text.empty() || !AppendGsmSeptets(septets, *codePoints) ||
        septets.size() > kMostAlphanumericSeptets)
        return Refused("a sender's name is 1 to 11 characters of the GSM alphabet");
    return Success(Address{std::string(text), kAlphanumericType});
}

Result<std::string> AddressFieldOf(const Address& address) {
    const auto checked = AddressOfText(address.text, address.IsAlphanumeric());
    if (!checked)
        return Result<std::string>::Failure(checked.error);
    std::string value;
    std::size_t semiOctets = 0;
    if (address.IsAlphanumeric()) {
        // A name made of digits alone passes the check as a number: its septets are counted here.
        std::string septets;
        AppendGsmSeptets(septets, *CodePointsOfUtf8(address.text));
        if (septets.size() > kMostAlphanumericSeptets)
            return Result<std::string>::Failure(
                "a sender's name is 1 to 11 characters of the GSM alphabet");
        value = PackSeptets(septets);
        // The length covers the used bits, rounded up to semi-octets: 11 septets are 77 bits, so
        // 20.
        semiOctets = (septets.size() * 7 + 3) / 4;
    } else {
        const std::string digits = Digits(address);
        value = SemiOctetsOf(digits);
        semiOctets = digits.size();
    }
    // Braces make a string of these two characters; parentheses would mean a repeat count and a
    // character.
    std::string field{static_cast<char>(semiOctets), static_cast<char>(address.type)};
    return Success(field + value);
}

Result<std::string> ServiceCentreFieldOf(const Address& address) {
    if (address.text.empty())
        return Success(std::string(1, '\0'));
    const auto checked = AddressOfText(address.text);
    if (!checked)
        return Result<std::string>::Failure("service centre: " + checked.error);
    // Its digits would be read back as a name's septets.
    if (address.IsAlphanumeric())
        return Result<std::string>::Failure("service centre: its type says a name, not a number");
    // The length adds one for the type octet: 11 digits take 6 octets, so the field starts with 7.
    const std::string value = SemiOctetsOf(Digits(address));
    return Success(static_cast<char>(value.size() + 1) + (static_cast<char>(address.type) + value));
}

// `used` is set on success only; after a refusal it keeps its old value.
Result<Address> ReadAddressField(std::string_view octets, std::size_t& used) {
    if (octets.size() < 2)
        return Refused("the PDU ends inside an address");
    const std::size_t semiOctets = static_cast<unsigned char>(octets[0]);
    // An odd digit count still fills its last octet: 11 digits take 6 octets, and `used` becomes
    // 8.
    const std::size_t valueOctets = (semiOctets + 1) / 2;
    if (semiOctets > kMostAddressDigits)
        return Refused("an address is longer than 20 digits");
    if (2 + valueOctets > octets.size())
        return Refused("the PDU ends inside an address");
    used = 2 + valueOctets;
    return Success(AddressOfValue(static_cast<unsigned char>(octets[1]),
                                  octets.substr(2, valueOctets), semiOctets));
}

// A zero length is a whole field of one octet and gives an address with empty text. Otherwise the
// limit of 11 is the type and ten octets, which is 20 digits.
Result<Address> ReadServiceCentreField(std::string_view octets, std::size_t& used) {
    if (octets.empty())
        return Refused("the PDU is empty");
    const std::size_t length = static_cast<unsigned char>(octets[0]);
    if (length == 0) {
        used = 1;
        return Success(Address{});
    }
    if (length > 11 || 1 + length > octets.size())
        return Refused("the service centre address is cut short or too long");
    used = 1 + length;
    // The length cannot tell an odd digit count, so both halves of every octet are read and
    // DigitsOf drops the filler.
    return Success(AddressOfValue(static_cast<unsigned char>(octets[1]),
                                  octets.substr(2, length - 1), 2 * (length - 1)));
}

}  // namespace sms
