#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Cutting the answers of PDU mode (TS 27.005 3.4.2, 3.4.3, 3.5.1). Each line still ends in its
// CR LF; blanks after the colon and the commas are allowed.

struct PduHeader {
    std::int16_t index = 0;  // of a listed message; 0 for a read one
    int status = 0;          // <stat>: 0 received unread, 1 read, 2 stored unsent, 3 sent
};

// "+CMGR: <stat>,[<alpha>],<length>". The alpha field may hold commas: status is the first
// field and the length the last.
std::optional<PduHeader> CutPduReadHeader(std::string_view header);
// "+CMGL: <index>,<stat>,[<alpha>],<length>".
std::optional<PduHeader> CutPduListHeader(std::string_view header);
// The <index> of a "+CMGL:" header whose other fields may not read.
std::optional<std::int16_t> IndexOfListHeader(std::string_view header);
// The PDU line: hex digits, as the modem wrote them; none when it is anything else.
std::optional<std::string> PduOfLine(std::string_view line);
// <mr> of the report "+CMGS: <mr>[,<scts>|<ackpdu>]": 0 to 255.
std::optional<int> MessageReferenceOf(std::string_view report);
