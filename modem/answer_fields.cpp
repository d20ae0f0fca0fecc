/*
 * Cuts the text of a modem answer into fields and turns single fields into numbers. AnswerFields
 * takes off the prefix and the line end and hands the rest to FieldsOf, which looks for the
 * separating commas and lets FieldOf judge each piece. A group keeps its inner text uncut, so a
 * caller passes that text to FieldsOf again to go one level deeper. One bad piece makes the whole
 * result none.
 */
#include "answer_fields.h"

#include <charconv>

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string_view WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

std::optional<AnswerField> FieldOf(std::string_view text) {
    text = Trimmed(text);
    const auto enclosed = [&](char open, char close) {
        return text.size() >= 2 && text.front() == open && text.back() == close;
    };
    if (enclosed('"', '"'))
        return AnswerField{std::string(text.substr(1, text.size() - 2)), true, false};
    if (enclosed('(', ')'))
        return AnswerField{std::string(text.substr(1, text.size() - 2)), false, true};
    // A quote or parenthesis still here means a mixed piece such as `"SM"x`, which is neither
    // quoted, a group nor bare.
    if (text.find_first_of("\"()") != std::string_view::npos)
        return std::nullopt;
    return AnswerField{std::string(text), false, false};
}

}  // namespace

std::optional<std::vector<AnswerField>> FieldsOf(std::string_view text) {
    std::vector<AnswerField> fields;
    bool inQuotes = false;
    int depth = 0;
    std::size_t start = 0;
    // The index runs one past the end, where a made-up comma closes the last field. So empty text
    // gives one empty field, and `3,` gives "3" and an empty one.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ',';
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes && c == '(') {
            ++depth;
        } else if (!inQuotes && c == ')') {
            if (--depth < 0)
                return std::nullopt;
        } else if (!inQuotes && depth == 0 && c == ',') {
            auto field = FieldOf(text.substr(start, i - start));
            if (!field)
                return std::nullopt;
            fields.push_back(std::move(*field));
            start = i + 1;
        }
    }
    if (inQuotes || depth != 0)
        return std::nullopt;
    return fields;
}

std::optional<std::vector<AnswerField>> AnswerFields(std::string_view line,
                                                     std::string_view prefix) {
    if (!line.starts_with(prefix))
        return std::nullopt;
    return FieldsOf(WithoutLineEnd(line.substr(prefix.size())));
}

std::optional<int> NumberField(const AnswerField& field) {
    if (field.quoted || field.group || field.text.empty())
        return std::nullopt;
    int value = 0;
    const char* end = field.text.data() + field.text.size();
    const auto [stop, error] = std::from_chars(field.text.data(), end, value);
    // from_chars stops at the first character that is no digit, so `stop != end` turns down "12a";
    // a number too large for int comes back as an error.
    if (error != std::errc() || stop != end || value < 0 || value > 65535)
        return std::nullopt;
    return value;
}
