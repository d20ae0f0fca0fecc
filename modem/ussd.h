#pragma once

#include <optional>
#include <string>
#include <string_view>

// Unstructured supplementary service data (TS 27.007 7.15, AT+CUSD): a code such as "*100#"
// goes to the network, whose answer comes as `+CUSD: <m>[,<str>[,<dcs>]]`, before or after the
// command's OK.

// Digits, "*" and "#", at most 160 of them: what a code may hold.
bool IsUssdCode(std::string_view code);
// `AT+CUSD=1,"*100#",15`: result codes on, the code in the GSM 7-bit default alphabet.
std::string UssdCommand(std::string_view code);
inline constexpr std::string_view kUssdCancelCommand = "AT+CUSD=2";

// <m> of the answer.
enum class UssdStatus {
    Done = 0,         // no further action required
    ReplyWanted = 1,  // the network waits for a reply (a menu)
    EndedByNetwork = 2,
    OtherClient = 3,  // another local client answered
    NotSupported = 4,
    TimedOut = 5,  // the network did not answer in time
};

struct UssdAnswer {
    UssdStatus status = UssdStatus::Done;
    std::optional<std::string> text;  // UTF-8; none when the answer holds no <str>
    // The text is the hex digits of the bytes that came, which were not the coding that <dcs>
    // claims (UCS2 that is not hex digits, 8-bit data or 7-bit text as bytes of their own).
    bool bytesAsHex = false;
};

// The answer line, its text decoded by <dcs> (TS 23.038 5): UCS2 as hex digits of UTF-16,
// GSM 7-bit plain (in the "GSM" character set) or as hex digits of packed septets, as some
// modems give it; 8-bit data as its hex digits. What is not the coding it claims comes as the
// hex digits of its bytes, with `bytesAsHex`. Lines of another kind give none.
std::optional<UssdAnswer> CutUssdAnswer(std::string_view line);
