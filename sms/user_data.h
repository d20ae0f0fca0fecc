#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sms/data_coding.h"
#include "sms/result.h"
#include "sms/user_data_header.h"

namespace sms {

// TP-User-Data (TS 23.040 9.2.3.24): the text of one message or of one part, and the header
// that says which part it is.
struct UserData {
    Alphabet alphabet = Alphabet::Gsm7;
    std::optional<Concatenation> concatenation;
    // UTF-8 text; for 8-bit data its octets as upper-case hex digits. Encoding reads this.
    std::string text;
    // Filled by decoding: the text's code units as they came (septets one a byte, UCS2 octets,
    // data octets), so that parts can be joined before they are read as text.
    std::string units;

    bool operator==(const UserData&) const = default;
};

// At most 140 octets of user data in one message.
inline constexpr std::size_t kMostUserDataOctets = 140;

struct EncodedUserData {
    std::string octets;  // header first, when there is one
    int length = 0;      // TP-UDL: septets for the default alphabet (header included), else octets
    bool hasHeader = false;  // TP-UDHI
};

// Refused: a character without a GSM form in the default alphabet, hex that is not hex, or more
// than fits one message.
Result<EncodedUserData> EncodeUserData(const UserData& userData);
// `octets` from TP-UDL on to the end of the PDU; octets beyond the user data are passed over.
Result<UserData> DecodeUserData(Alphabet alphabet, bool hasHeader, int length,
                                std::string_view octets);

// The text of code units of one alphabet, as `UserData::text` holds it.
std::string TextOfUnits(Alphabet alphabet, std::string_view units);

}  // namespace sms
