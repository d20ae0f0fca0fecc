/*
 * Decodes UTF-8 strictly and encodes it leniently. CodePointsOfUtf8 gives up the whole text at the
 * first bad sequence, using what LeadOf tells from the first byte; AppendUtf8 refuses nothing and
 * writes kReplacementCharacter for a value that UTF-8 cannot carry.
 */
#include "sms/utf8.h"

namespace sms {
namespace {

struct Lead {
    int continuations;
    char32_t bits;
    char32_t smallest;  // below this the sequence is overlong
};

// The length of a sequence from its first byte; continuations < 0 for a byte that starts none.
Lead LeadOf(unsigned char byte) {
    if (byte < 0x80)
        return {0, byte, 0};
    if ((byte & 0xE0) == 0xC0)
        return {1, byte & 0x1Fu, 0x80};
    if ((byte & 0xF0) == 0xE0)
        return {2, byte & 0x0Fu, 0x800};
    if ((byte & 0xF8) == 0xF0)
        return {3, byte & 0x07u, 0x10000};
    // Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up end here.
    return {-1, 0, 0};
}

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

}  // namespace

Result<std::u32string> CodePointsOfUtf8(std::string_view text) {
    std::u32string codePoints;
    codePoints.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Lead lead = LeadOf(static_cast<unsigned char>(text[i]));
        char32_t c = lead.bits;
        // The sign is tested first, since -1 would wrap when added to the unsigned `i`. The second
        // test makes sure that the last byte of the sequence is inside the text, so the loop need
        // not check.
        bool wellFormed = lead.continuations >= 0 && i + lead.continuations < text.size();
        for (int k = 1; wellFormed && k <= lead.continuations; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            wellFormed = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3Fu);
        }
        // C0 80 has the right bit patterns but gives 0, below the 0x80 that two bytes must reach,
        // so it is refused as overlong.
        if (!wellFormed || c < lead.smallest || c > 0x10FFFF || IsSurrogate(c))
            return Result<std::u32string>::Failure("the text is not valid UTF-8 (at byte " +
                                                   std::to_string(i) + ")");
        codePoints += c;
        i += 1 + lead.continuations;
    }
    return Success(std::move(codePoints));
}

void AppendUtf8(std::string& text, char32_t c) {
    if (c > 0x10FFFF || IsSurrogate(c))
        c = kReplacementCharacter;
    // The limits are the `smallest` values of LeadOf, so the shortest form is written and
    // CodePointsOfUtf8 accepts it.
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC becomes E2 82 AC: 4, 6 and 6 bits, the highest first.
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf8OfCodePoints(std::u32string_view codePoints) {
    std::string text;
    text.reserve(codePoints.size());
    for (const char32_t c : codePoints) AppendUtf8(text, c);
    return text;
}

}  // namespace sms
