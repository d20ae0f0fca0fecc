/*
 * Copies text and replaces what could act on a terminal or layout with visible escapes.
 * VisibleText takes the input from the front: SequenceAt measures one UTF-8 sequence,
 * NeedsVisibleEscape judges its code point, and AppendEscape writes the escape where one is due.
 * Bytes that form no sequence are escaped singly, so malformed input is shown rather than refused.
 */
#include "sms/visible_text.h"

namespace sms {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendByteEscape(std::string& out, unsigned char byte) {
    out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
}

void AppendEscape(std::string& out, char32_t c) {
    switch (c) {
        case '\t':
            out += "\\t";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case 0x1B:
            out += "\\e";
            return;
        default:
            break;
    }
    if (c < 0x80) {
        AppendByteEscape(out, static_cast<unsigned char>(c));
        return;
    }
    // Four hex digits are enough because the highest character that NeedsVisibleEscape picks is
    // U+2069; a higher range there, beyond U+FFFF, would lose digits here.
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0x0F];
}

// The length of the well-formed UTF-8 sequence at the start of `text` and its code point;
// 0 when it is not one.
std::size_t SequenceAt(std::string_view text, char32_t& c) {
    // `text` must not be empty. `c` may hold a partial value when the result is 0, so it counts
    // only with a length above 0.
    const auto first = static_cast<unsigned char>(text[0]);
    std::size_t length;
    char32_t smallest;
    if (first < 0x80) {
        c = first;
        return 1;
    } else if ((first & 0xE0) == 0xC0) {
        length = 2, smallest = 0x80, c = first & 0x1Fu;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, smallest = 0x800, c = first & 0x0Fu;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, smallest = 0x10000, c = first & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3Fu);
    }
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

bool NeedsVisibleEscape(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

std::string VisibleText(std::string_view text, Backslash backslash) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t c = 0;
        const std::size_t length = SequenceAt(text, c);
        if (length == 0) {
            AppendByteEscape(out, static_cast<unsigned char>(text[0]));
            text.remove_prefix(1);
            continue;
        }
        if (NeedsVisibleEscape(c))
            AppendEscape(out, c);
        else if (c == '\\' && backslash == Backslash::Doubled)
            out += "\\\\";
        else
            out += text.substr(0, length);
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace sms
