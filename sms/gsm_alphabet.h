#pragma once

#include <string>
#include <string_view>

namespace sms {

// The GSM 7-bit default alphabet and its extension table (TS 23.038 6.2.1, 6.2.1.1).
// Septets are held one per byte, values 0 to 127, before packing.

inline constexpr unsigned char kGsmEscape = 0x1B;

// The septets of one character: one, two for an extension character (ESC and its code), none
// when the alphabet has no form for it. Only exact forms count: "ç" has none, though the
// alphabet's "Ç" looks close.
struct GsmForm {
    int count = 0;
    unsigned char septets[2] = {0, 0};
};
GsmForm GsmFormOf(char32_t c);
inline bool HasGsmForm(char32_t c) {
    return GsmFormOf(c).count > 0;
}

// Appends the septets of every character; false (and nothing appended for the rest) at the
// first character without a form.
bool AppendGsmSeptets(std::string& septets, std::u32string_view text);

// The text of septets. An ESC before a code the extension table lacks shows that code from the
// default table, ESC ESC shows a space, and an ESC at the end a no-break space (TS 23.038
// 6.2.1.1).
std::u32string TextOfGsmSeptets(std::string_view septets);

}  // namespace sms
