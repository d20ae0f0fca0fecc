#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The fields of an information line such as `+CPMS: ("SM","ME"),("SM"),("SM")` or
// `+CSCA: "+15550000000",145` (TS 27.007 4.1): apart by commas outside quotes and parentheses,
// blanks around each taken off.
struct AnswerField {
    std::string text;     // without its quotes; a group without its parentheses
    bool quoted = false;  // "SM"
    bool group = false;   // ("SM","ME"): its text holds fields of its own
};

// The fields after `prefix` (its colon included, blanks after it allowed) up to the CR LF;
// none when the line does not start with the prefix or a quote or parenthesis is left open.
std::optional<std::vector<AnswerField>> AnswerFields(std::string_view line,
                                                     std::string_view prefix);
// The fields of a group's text, or of a value without a prefix.
std::optional<std::vector<AnswerField>> FieldsOf(std::string_view text);
// A field as a number from 0 to 65535; none for anything else.
std::optional<int> NumberField(const AnswerField& field);
