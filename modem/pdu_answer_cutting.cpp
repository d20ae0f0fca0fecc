/*
 * Takes apart the lines of PDU-mode answers and gives none for whatever does not fit, so a caller
 * never gets a half-read header. Header and report functions share one path: FieldsAfter checks
 * prefix and CR LF and trims the rest, then the numbers are cut at commas and checked against
 * their ranges. Both header cutters leave status and length to StatusOf; PduOfLine takes the hex
 * line without any prefix.
 */
#include "pdu_answer_cutting.h"

#include "answer_cutting.h"
#include "sms/hex_text.h"

namespace {

// The fields after the prefix, up to the line's CR LF; none when the line lacks either.
std::optional<std::string> FieldsAfter(std::string_view line, std::string_view prefix) {
    if (!line.starts_with(prefix) || !line.ends_with("\r\n"))
        return std::nullopt;
    return TrimmedLine(line.substr(prefix.size()));
}

std::optional<int> NumberIn(std::string_view field, int least, int most) {
    const auto number = ParseInt16(field);
    if (!number || *number < least || *number > most)
        return std::nullopt;
    return *number;
}

// <stat>,[<alpha>],<length>: the status, with the length checked.
std::optional<int> StatusOf(std::string_view fields) {
    // The alpha field may hold commas, so the outermost two bound it: in 1,"a,b",23 the status is
    // 1 and the length 23. A single comma means that a field is missing, and the line is refused;
    // an empty alpha (1,,23) passes.
    const auto first = fields.find(',');
    const auto last = fields.rfind(',');
    if (first == std::string_view::npos || last == first)
        return std::nullopt;
    if (!NumberIn(fields.substr(last + 1), 0, 255))
        return std::nullopt;
    return NumberIn(fields.substr(0, first), 0, 3);
}

}  // namespace

std::optional<PduHeader> CutPduReadHeader(std::string_view header) {
    const auto fields = FieldsAfter(header, "+CMGR:");
    const auto status = fields ? StatusOf(*fields) : std::nullopt;
    if (!status)
        return std::nullopt;
    return PduHeader{0, *status};
}

std::optional<PduHeader> CutPduListHeader(std::string_view header) {
    const auto fields = FieldsAfter(header, "+CMGL:");
    if (!fields)
        return std::nullopt;
    const auto comma = fields->find(',');
    const auto index = ParseInt16(std::string_view(*fields).substr(0, comma));
    const auto status = comma == std::string::npos
                            ? std::nullopt
                            : StatusOf(std::string_view(*fields).substr(comma + 1));
    if (!index || *index < 0 || !status)
        return std::nullopt;
    return PduHeader{*index, *status};
}

// Looks at nothing past the first comma: "+CMGL: 7,9,,300" still gives 7, where CutPduListHeader
// refuses the status 9.
std::optional<std::int16_t> IndexOfListHeader(std::string_view header) {
    const auto fields = FieldsAfter(header, "+CMGL:");
    if (!fields)
        return std::nullopt;
    const auto index = ParseInt16(std::string_view(*fields).substr(0, fields->find(',')));
    if (!index || *index < 0)
        return std::nullopt;
    return index;
}

std::optional<std::string> PduOfLine(std::string_view line) {
    if (!line.ends_with("\r\n"))
        return std::nullopt;
    std::string pdu = TrimmedLine(line);
    if (pdu.empty() || !IsHexText(pdu))
        return std::nullopt;
    return pdu;
}

std::optional<int> MessageReferenceOf(std::string_view report) {
    const auto fields = FieldsAfter(report, "+CMGS:");
    if (!fields)
        return std::nullopt;
    // Without a comma the find gives npos and substr takes the whole field.
    return NumberIn(std::string_view(*fields).substr(0, fields->find(',')), 0, 255);
}
