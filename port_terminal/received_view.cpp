#include "received_view.h"

#include <array>
#include <cstdio>

namespace {

constexpr std::array<const char*, 32> kControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
constexpr unsigned char kDel = 0x7F;
constexpr char kCr = '\r';
constexpr char kLf = '\n';

bool IsControl(unsigned char byte) {
    return byte < kControlNames.size() || byte == kDel;
}

std::string Hex(unsigned char byte) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", byte);
    return digits;
}

std::string Mark(unsigned char byte) {
    if (byte == kDel)
        return "<DEL>";
    return std::string("<") + kControlNames[byte] + ">";
}

// Bytes a character of UTF-8 starting with `lead` takes, 0 when no character starts so.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Whether `byte` may stand at `position` (from 1) of the character that `lead` starts;
// the second byte's range leaves out overlong forms, surrogates and code points past U+10FFFF.
bool FollowsValidly(unsigned char lead, std::size_t position, unsigned char byte) {
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (position == 1) {
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
        else if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    return byte >= low && byte <= high;
}

enum class Unit { Character, Invalid, Incomplete };

// What the bytes at the start of `data` are, and how many of them it takes.
std::pair<Unit, std::size_t> NextUnit(std::string_view data) {
    const auto lead = static_cast<unsigned char>(data[0]);
    const std::size_t length = SequenceLength(lead);
    if (length == 0)
        return {Unit::Invalid, 1};
    for (std::size_t i = 1; i < length; ++i) {
        if (i == data.size())
            return {Unit::Incomplete, i};
        if (!FollowsValidly(lead, i, static_cast<unsigned char>(data[i])))
            return {Unit::Invalid, 1};
    }
    return {Unit::Character, length};
}

}  // namespace

ReceivedView::ReceivedView(Clock clock) : clock_(std::move(clock)) {}

std::string ReceivedView::Show(std::string_view bytes, const ViewChoices& choices) {
    const std::string data = pending_ + std::string(bytes);
    pending_.clear();
    std::string shown;
    for (std::size_t at = 0; at < data.size();) {
        const auto [kind, length] = NextUnit(std::string_view(data).substr(at));
        if (kind == Unit::Incomplete) {
            pending_ = data.substr(at);
            break;
        }
        const std::string unit =
            ShowUnit(std::string_view(data).substr(at, length), kind == Unit::Character, choices);
        at += length;
        if (unit.empty())
            continue;
        if (atLineStart_ && choices.timestamps)
            shown += "[" + clock_() + "] ";
        else if (!atLineStart_ && choices.hex)
            shown += ' ';
        shown += unit;
        atLineStart_ = unit.back() == kLf;
    }
    return shown;
}

// One character, control character or stray byte as the choices show it; empty when it
// shows as nothing (a CR in the plain view moves nowhere).
std::string ReceivedView::ShowUnit(std::string_view unit, bool valid,
                                   const ViewChoices& choices) const {
    const auto first = static_cast<unsigned char>(unit[0]);
    const bool control = valid && IsControl(first);
    const bool marked = choices.marks || choices.hex;
    std::string shown;
    if (!valid)
        shown = "<" + Hex(first) + ">";
    else if (control && marked)
        shown = Mark(first);
    else if (first != static_cast<unsigned char>(kCr) || marked)
        shown = std::string(unit);
    if (choices.hex) {
        std::string digits;
        for (const char byte : unit) digits += (digits.empty() ? "" : " ") + Hex(byte);
        shown = digits + ":" + shown;
    }
    if (marked && control && first == static_cast<unsigned char>(kLf))
        shown += kLf;  // the mark stays, and the log still breaks its lines there
    return shown;
}
