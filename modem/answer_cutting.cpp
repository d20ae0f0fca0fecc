#include "answer_cutting.h"

#include <charconv>

#include "line_framing.h"

namespace {

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Cuts the text before the next comma off `rest`; empty when there is no comma.
std::optional<std::string_view> TakeField(std::string_view& rest) {
    const auto comma = rest.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const auto field = rest.substr(0, comma);
    rest.remove_prefix(comma + 1);
    return field;
}

// A quoted field without the blanks that some modems put around it ("+CMGR: "REC UNREAD",
// "+18001235555",...); any other field as it stands.
std::string_view SpacedQuotedField(std::string_view field) {
    const auto trimmed = TrimBlanks(field);
    const bool quoted = trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"';
    return quoted ? trimmed : field;
}

// What follows `prefix` at the start of a line and the blank after its colon, which some
// modems leave out ("+CSQ:99,99").
std::string_view AfterPrefix(std::string_view line, std::string_view prefix) {
    line.remove_prefix(prefix.size());
    if (line.starts_with(' '))
        line.remove_prefix(1);
    return line;
}

// A quoted field without its quotes. An absent field (left out between two commas) is empty;
// a field of one character cannot hold its quotes.
std::optional<std::string> Unquoted(std::string_view field) {
    field = SpacedQuotedField(field);
    if (field.empty())
        return std::string();
    if (field.size() < 2)
        return std::nullopt;
    return std::string(field.substr(1, field.size() - 2));
}

// status, number, alpha and time stamp, up to the CR LF that ends the header. Quotes do not
// group: the time stamp alone may hold a comma, as it runs to the end of the line.
std::optional<MessageFields> CutFields(std::string_view rest) {
    const auto end = rest.find(kCrLf);
    if (end == std::string_view::npos)
        return std::nullopt;
    rest = rest.substr(0, end);
    const auto status = TakeField(rest);
    const auto number = status ? TakeField(rest) : std::nullopt;
    const auto alpha = number ? TakeField(rest) : std::nullopt;
    if (!alpha)
        return std::nullopt;
    auto unquotedNumber = Unquoted(*number);
    auto timestamp = Unquoted(rest);
    if (!unquotedNumber || !timestamp)
        return std::nullopt;
    return MessageFields{SpacedQuotedField(*status) != "\"REC READ\"", std::move(*unquotedNumber),
                         std::move(*timestamp)};
}

}  // namespace

std::optional<std::int16_t> ParseInt16(std::string_view text) {
    text = TrimBlanks(text);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    std::int16_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string TrimmedLine(std::string_view line) {
    const auto body = line.size() >= 2 ? line.substr(0, line.size() - 2) : std::string_view();
    return std::string(TrimBlanks(body));
}

std::string ClockValue(std::string_view line) {
    std::string value = TrimmedLine(line);
    // The cut below counts on the blank after the colon.
    if (value.starts_with("+CCLK:") && !value.starts_with("+CCLK: "))
        value.insert(6, 1, ' ');
    // "+CCLK: " and the opening quote are 8 characters; the closing quote is the last.
    if (value.size() > 9)
        return value.substr(8, value.size() - 9);
    return value;
}

std::optional<std::int16_t> SignalStrength(std::string_view response) {
    if (!response.starts_with("+CSQ:"))
        return std::nullopt;
    std::string_view rest = AfterPrefix(response, "+CSQ:");
    const auto rssi = TakeField(rest);
    return rssi ? ParseInt16(*rssi) : std::nullopt;
}

std::optional<std::string> SubscriberNumber(std::string_view line) {
    const std::string trimmed = TrimmedLine(line);
    std::string_view rest = trimmed;
    const auto quoteComma = rest.find("\",");
    rest.remove_prefix(quoteComma == std::string_view::npos ? std::min<std::size_t>(1, rest.size())
                                                            : quoteComma + 2);
    auto field = TakeField(rest);
    if (!field)
        return std::nullopt;
    field = SpacedQuotedField(*field);
    if (field->size() < 2)
        return std::nullopt;
    return std::string(field->substr(1, field->size() - 2));
}

std::optional<MessageFields> CutReadHeader(std::string_view header) {
    if (!header.starts_with("+CMGR:"))
        return std::nullopt;
    return CutFields(AfterPrefix(header, "+CMGR:"));
}

std::optional<ListedMessageHeader> CutListHeader(std::string_view header) {
    if (!header.starts_with("+CMGL:"))
        return std::nullopt;
    std::string_view rest = AfterPrefix(header, "+CMGL:");
    const auto indexField = TakeField(rest);
    const auto index = indexField ? ParseInt16(*indexField) : std::nullopt;
    if (!index)
        return std::nullopt;
    auto fields = CutFields(rest);
    if (!fields)
        return std::nullopt;
    return ListedMessageHeader{*index, std::move(*fields)};
}

std::optional<std::int16_t> IndicationIndex(std::string_view line) {
    const auto quoteComma = line.find("\",");
    if (quoteComma == std::string_view::npos || !line.ends_with(kCrLf))
        return std::nullopt;
    const auto start = quoteComma + 2;
    if (start > line.size() - 2)
        return std::nullopt;
    return ParseInt16(line.substr(start, line.size() - 2 - start));
}

std::optional<std::string> BodyText(std::string_view line) {
    if (line.find(kCrLf) == std::string_view::npos)
        return std::nullopt;
    return std::string(line.substr(0, line.size() - 2));
}
