#pragma once

#include <cstddef>
#include <string_view>

// How the modem frames what it sends (V.25ter 5.7.1, TS 27.005 3.5.1): every line ends in
// CR LF, and the send command's prompt stands at the start of a line without one.
inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kPrompt = "> ";
// The most that one line may hold while it waits for its CR LF, and the most that one message
// text may hold; no answer comes near it.
inline constexpr std::size_t kMostLineBytes = 64 * 1024;
