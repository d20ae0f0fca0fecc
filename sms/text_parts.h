#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "sms/data_coding.h"
#include "sms/result.h"
#include "sms/user_data.h"

namespace sms {

// Cutting a text into the parts of a concatenated message (TS 23.040 9.2.3.24.1).
//
// A text goes in the GSM 7-bit alphabet when every character has a form there, else in UCS2.
// One message holds 160 septets or 70 UCS2 units and has no header; a longer text is cut into
// parts of 153 septets or 67 units, each with an 8-bit reference header (IEI 00). A cut never
// falls inside an escape pair or a surrogate pair, so a part can hold one unit less.

inline constexpr std::size_t kSingleSeptets = 160;
inline constexpr std::size_t kPartSeptets = 153;
inline constexpr std::size_t kSingleUcs2Units = 70;
inline constexpr std::size_t kPartUcs2Units = 67;
inline constexpr std::size_t kMostParts = 255;

Alphabet AlphabetFor(std::u32string_view text);

struct TextParts {
    Alphabet alphabet = Alphabet::Gsm7;
    std::vector<UserData> parts;  // one without a header, or 2 to 255 with one
};

// The parts of UTF-8 text, all with the given reference (0 to 255; the caller picks a new one
// for each message). Refused: text that is not UTF-8, or that needs more than 255 parts.
Result<TextParts> CutText(std::string_view text, int reference);

// How much of the parts a text fills, as a phone counts it: `units` are septets in the GSM
// alphabet (an extension character takes two) or UCS2 units (an emoji takes two); `parts` is
// what CutText cuts it into, and `capacity` the units that many parts hold.
struct TextSize {
    Alphabet alphabet = Alphabet::Gsm7;
    std::size_t units = 0;
    std::size_t parts = 1;
    std::size_t capacity = kSingleSeptets;
};
// Refused: text that is not UTF-8. A text beyond 255 parts is measured all the same.
Result<TextSize> MeasureText(std::string_view text);

// The concatenation reference of a sender's next long message, as phones count them: one more
// than its last (0 after 255), so that two long messages to one recipient share one only after
// 256 more. A sender that has counted none yet (`last` empty) starts at random.
int NextConcatenationReference(std::optional<int> last);

}  // namespace sms
