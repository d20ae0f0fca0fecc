#pragma once

#include <string_view>

#include "sms/dial_string.h"

// What may follow "AT+CMGS=" and what may go out as a message: outside input must not change
// the command line or end the message early.

// Exactly ten digits: the address of the PDU that SendMessageTPDU builds.
bool IsPduDestination(std::string_view number);
// No Ctrl-Z (ends the text) and no ESC (cancels the send).
bool IsSendableText(std::string_view text);
// An even number of hex digits, at most 140 octets (TS 23.040 8-bit user data).
bool IsPduUserData(std::string_view hexDigits);

inline constexpr char kCtrlZ = '\x1A';
inline constexpr char kEscape = '\x1B';
inline constexpr std::size_t kMostUserDataOctets = 140;
