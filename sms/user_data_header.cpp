/*
 * Writes and reads the concatenation element of a user data header. HeaderOctetsOf builds a header
 * with that one element; ConcatenationInHeader steps from element to element and leaves it to
 * ElementConcatenation to accept or refuse what it finds.
 */
#include "sms/user_data_header.h"

namespace sms {
namespace {

constexpr int kConcatenation8 = 0x00;
constexpr int kConcatenation16 = 0x08;

int OctetAt(std::string_view octets, std::size_t i) {
    return static_cast<unsigned char>(octets[i]);
}

std::optional<Concatenation> ElementConcatenation(int iei, std::string_view data) {
    Concatenation c;
    if (iei == kConcatenation8 && data.size() == 3) {
        c.reference = OctetAt(data, 0);
    } else if (iei == kConcatenation16 && data.size() == 4) {
        c.reference = OctetAt(data, 0) << 8 | OctetAt(data, 1);
        c.wideReference = true;
    } else {
        return std::nullopt;
    }
    // Counted from the end, the two octets are in the same place for both widths of reference.
    c.count = OctetAt(data, data.size() - 2);
    c.sequence = OctetAt(data, data.size() - 1);
    if (c.count == 0 || c.sequence == 0 || c.sequence > c.count)
        return std::nullopt;
    return c;
}

}  // namespace

std::string HeaderOctetsOf(const Concatenation& c) {
    std::string header;
    if (c.wideReference) {
        // The first number counts the octets after it: IEI, length, reference, count and sequence,
        // so 6 here and 5 with a one-octet reference.
        header = {6, kConcatenation16, 4, static_cast<char>(c.reference >> 8),
                  static_cast<char>(c.reference & 0xFF)};
    } else {
        header = {5, kConcatenation8, 3, static_cast<char>(c.reference & 0xFF)};
    }
    header += static_cast<char>(c.count);
    header += static_cast<char>(c.sequence);
    return header;
}

std::optional<Concatenation> ConcatenationInHeader(std::string_view header) {
    std::optional<Concatenation> found;
    std::size_t at = 1;
    while (at + 2 <= header.size()) {
        const int iei = OctetAt(header, at);
        const std::size_t length = OctetAt(header, at + 1);
        if (at + 2 + length > header.size())
            break;  // an element cut short ends the header
        // An element that is refused leaves an earlier valid one in place.
        if (auto c = ElementConcatenation(iei, header.substr(at + 2, length)))
            found = c;
        at += 2 + length;
    }
    return found;
}

}  // namespace sms
