#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Cutting values out of the modem's answer lines. Each line still ends in its CR LF.

// A decimal 16-bit number, blanks around it allowed.
std::optional<std::int16_t> ParseInt16(std::string_view text);

// Rule T: the line without its CR LF and without leading and trailing blanks.
std::string TrimmedLine(std::string_view line);
// Rule C: the clock of "+CCLK: \"yy/MM/dd,hh:mm:ss+zz\"" without prefix and quotes.
std::string ClockValue(std::string_view line);
// Rule S: the signal strength of "+CSQ: <rssi>,<ber>".
std::optional<std::int16_t> SignalStrength(std::string_view response);
// Rule N: the first number of "+CNUM: \"<alpha>\",\"<number>\",<type>".
std::optional<std::string> SubscriberNumber(std::string_view line);

// The fields that the read and the listing headers share.
struct MessageFields {
    bool unread = true;
    std::string number;
    std::string timestamp;
};

struct ListedMessageHeader {
    std::int16_t index = 0;
    MessageFields fields;
};

// "+CMGR: <stat>,<oa>,<alpha>,<scts>" CR LF. Empty when the line is not such a header.
std::optional<MessageFields> CutReadHeader(std::string_view header);
// "+CMGL: <index>,<stat>,<oa>,<alpha>,<scts>" CR LF.
std::optional<ListedMessageHeader> CutListHeader(std::string_view header);
// "+CMTI: \"<mem>\",<index>" CR LF.
std::optional<std::int16_t> IndicationIndex(std::string_view line);

// The line without its closing CR LF; empty when it does not hold a CR LF (the prompt).
std::optional<std::string> BodyText(std::string_view line);
