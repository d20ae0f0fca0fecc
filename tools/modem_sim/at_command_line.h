#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One command of a command line (ITU-T V.25ter 5.3): a basic command such as "E0" or "&F",
// or an extended one such as "+CMGF=1", "+CSCS?" or "+CMGF=?".
struct AtCommand {
    enum class Form { Action, Set, Read, Test };
    std::string name;  // upper case: "E", "&F", "+CMGF"
    Form form = Form::Action;
    std::string argument;  // after "=" (extended) or the digits of a basic command
};

// The commands that follow "AT" on one line; empty when the line cannot be cut.
std::optional<std::vector<AtCommand>> ParseCommandLine(std::string_view afterAt);

// The parameters of an extended command's argument, split at commas outside quotes.
struct Parameter {
    std::string text;  // without its quotes
    bool quoted = false;
};
std::vector<Parameter> SplitParameters(std::string_view argument);

// A decimal parameter; empty when it is not one.
std::optional<int> NumberOf(const Parameter& parameter);
