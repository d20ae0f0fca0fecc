#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sms {

// The concatenated short message elements of a user data header (TS 23.040 9.2.3.24.1 and
// 9.2.3.24.8): which part of which long message this one is.
struct Concatenation {
    int reference = 0;           // 0 to 255, or to 65535 with a wide reference
    int count = 1;               // parts of the whole message
    int sequence = 1;            // this part's number, from 1
    bool wideReference = false;  // IEI 08, a 16-bit reference; else IEI 00, 8-bit

    bool operator==(const Concatenation&) const = default;
};

// The header's octets, its length octet (UDHL) first.
std::string HeaderOctetsOf(const Concatenation& concatenation);

// The concatenation that a header (UDHL first) carries. Other elements are passed over; an
// element that names no valid part (count or sequence 0, sequence above count) is ignored, as
// TS 23.040 9.2.3.24.1 asks; of two, the last counts.
std::optional<Concatenation> ConcatenationInHeader(std::string_view header);

}  // namespace sms
