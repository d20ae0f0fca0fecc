/*
 * Turns the text of a message or part into user data octets and back. Encoding makes code units of
 * the text, puts them after the header, if there is one, and refuses a result beyond
 * kMostUserDataOctets. Decoding checks the stated length, takes the header off by its own length
 * octet and keeps the rest both as units and as text. In the GSM alphabet lengths count septets,
 * so the header is counted in septets too and fill bits follow it.
 */
#include "sms/user_data.h"

#include <algorithm>

#include "sms/hex_text.h"
#include "sms/gsm_alphabet.h"
#include "sms/septets.h"
#include "sms/ucs2.h"
#include "sms/utf8.h"

namespace sms {
namespace {

Result<std::string> UnitsOfText(Alphabet alphabet, std::string_view text) {
    if (alphabet == Alphabet::Data8) {
        // BytesOfHexText is asked only when the number of digits is even, two to an octet.
        auto octets = text.size() % 2 == 0 ? BytesOfHexText(text) : std::nullopt;
        if (!octets)
            return Result<std::string>::Failure("8-bit data must be an even number of hex digits");
        return Success(std::move(*octets));
    }
    auto codePoints = CodePointsOfUtf8(text);
    if (!codePoints)
        return Result<std::string>::Failure(codePoints.error);
    if (alphabet == Alphabet::Ucs2)
        return Success(Ucs2OctetsOf(*codePoints));
    std::string septets;
    if (!AppendGsmSeptets(septets, *codePoints))
        return Result<std::string>::Failure(
            "the text has a character that the GSM 7-bit alphabet lacks");
    return Success(std::move(septets));
}

Result<EncodedUserData> TooLong() {
    return Result<EncodedUserData>::Failure("the text does not fit one message");
}

}  // namespace

std::string TextOfUnits(Alphabet alphabet, std::string_view units) {
    switch (alphabet) {
        case Alphabet::Data8:
            return HexTextOfBytes(units);
        case Alphabet::Ucs2:
            return Utf8OfCodePoints(TextOfUcs2Octets(units));
        default:
            return Utf8OfCodePoints(TextOfGsmSeptets(units));
    }
}

Result<EncodedUserData> EncodeUserData(const UserData& userData) {
    auto units = UnitsOfText(userData.alphabet, userData.text);
    if (!units)
        return Result<EncodedUserData>::Failure(units.error);
    EncodedUserData encoded;
    encoded.hasHeader = userData.concatenation.has_value();
    if (encoded.hasHeader)
        encoded.octets = HeaderOctetsOf(*userData.concatenation);
    const std::size_t headerOctets = encoded.octets.size();
    if (userData.alphabet == Alphabet::Gsm7) {
        // With an 8-bit reference the header is 6 octets, 48 bits, and takes 7 septets with one
        // fill bit; 153 septets of text then make 160, which pack into 140 octets.
        const std::size_t headerSeptets = encoded.hasHeader ? HeaderSeptets(headerOctets) : 0;
        const std::size_t septets = headerSeptets + units->size();
        if (PackedOctets(septets) > kMostUserDataOctets)
            return TooLong();
        encoded.octets += PackSeptets(*units, encoded.hasHeader ? FillBitsAfter(headerOctets) : 0);
        encoded.length = static_cast<int>(septets);
        return Success(std::move(encoded));
    }
    encoded.octets += *units;
    // A 6-octet header leaves 134 octets, which is 67 UCS2 units.
    if (encoded.octets.size() > kMostUserDataOctets)
        return TooLong();
    encoded.length = static_cast<int>(encoded.octets.size());
    return Success(std::move(encoded));
}

Result<UserData> DecodeUserData(Alphabet alphabet, bool hasHeader, int length,
                                std::string_view octets) {
    using Failure = Result<UserData>;
    // A negative length counts as 0; cast as it is, it would become a huge count.
    const auto count = static_cast<std::size_t>(std::max(length, 0));
    const std::size_t needed = alphabet == Alphabet::Gsm7 ? PackedOctets(count) : count;
    if (needed > kMostUserDataOctets)
        return Failure::Failure("the user data length is more than one message holds");
    if (needed > octets.size())
        return Failure::Failure("the user data is shorter than its length says");
    // Cut to the stated length first, so that the header is measured against the user data and not
    // against octets that follow it.
    octets = octets.substr(0, needed);
    UserData userData;
    userData.alphabet = alphabet;
    std::size_t headerOctets = 0;
    if (hasHeader) {
        // The first octet counts those after it, hence the added 1. With no octets at all the
        // length is 1, and the next test refuses the data.
        headerOctets = octets.empty() ? 1 : 1 + static_cast<unsigned char>(octets[0]);
        if (headerOctets > octets.size())
            return Failure::Failure("the user data header is longer than the user data");
        userData.concatenation = ConcatenationInHeader(octets.substr(0, headerOctets));
    }
    if (alphabet == Alphabet::Gsm7) {
        // `count` includes the header's septets, and the test keeps the unsigned subtraction below
        // from wrapping. The octet test above is not enough: 6 septets fill 6 octets, so a 6-octet
        // header passes it, yet takes 7 septets.
        const std::size_t headerSeptets = hasHeader ? HeaderSeptets(headerOctets) : 0;
        if (headerSeptets > count)
            return Failure::Failure("the user data header is longer than the user data");
        userData.units = *UnpackSeptets(octets.substr(headerOctets), count - headerSeptets,
                                        hasHeader ? FillBitsAfter(headerOctets) : 0);
    } else {
        userData.units = octets.substr(headerOctets);
    }
    userData.text = TextOfUnits(alphabet, userData.units);
    return Success(std::move(userData));
}

}  // namespace sms
