/*
 * Cuts the text after "AT" into commands, and a command's argument into parameters.
 * ParseCommandLine walks the line with one position, which ExtendedCommand and BasicCommand take
 * by reference and leave behind what they consumed, a closing ";" included. One command that
 * cannot be read refuses the whole line, and the commands cut before it are dropped. Whether a
 * name is known is not decided here but by HandlerOf.
 */
#include "at_command_line.h"

#include <cctype>
#include <charconv>

namespace {

char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool IsNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '!' || c == '%' || c == '-' ||
           c == '.' || c == '/' || c == ':' || c == '_';
}

// The argument of a set command: up to the ";" that ends it, quotes kept.
std::size_t ArgumentEnd(std::string_view text, std::size_t from) {
    // A ";" between quotes belongs to the argument, as in 1,"a;b". With a quote left open the
    // argument runs to the end of the line.
    bool quoted = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        if (text[i] == ';' && !quoted)
            return i;
    }
    return text.size();
}

std::optional<AtCommand> ExtendedCommand(std::string_view text, std::size_t& pos) {
    AtCommand command;
    command.name = "+";
    for (++pos; pos < text.size() && IsNameCharacter(text[pos]); ++pos)
        command.name += Upper(text[pos]);
    if (command.name.size() < 2)
        return std::nullopt;
    // Tested before the plain "=", or "+CMGF=?" would be taken as a set command with the argument
    // "?".
    if (text.substr(pos).starts_with("=?")) {
        command.form = AtCommand::Form::Test;
        pos += 2;
    } else if (pos < text.size() && text[pos] == '=') {
        command.form = AtCommand::Form::Set;
        const std::size_t end = ArgumentEnd(text, pos + 1);
        // In "+CMGF=1;+CSCS?" the "=" is at 5 and the ";" at 7, so one character is taken: "1".
        command.argument = std::string(text.substr(pos + 1, end - pos - 1));
        pos = end;
    } else if (pos < text.size() && text[pos] == '?') {
        command.form = AtCommand::Form::Read;
        ++pos;
    }
    // After a set command this holds already; it refuses leftovers behind the other forms, such as
    // "+CSCS?x".
    if (pos < text.size() && text[pos] != ';')
        return std::nullopt;
    if (pos < text.size())
        ++pos;
    return command;
}

std::optional<AtCommand> BasicCommand(std::string_view text, std::size_t& pos) {
    AtCommand command;
    if (text[pos] == '&')
        command.name += text[pos++];
    // Also refuses a lone "&" and a stray ";", which reach this function because they do not start
    // with "+".
    if (pos >= text.size() || !std::isalpha(static_cast<unsigned char>(text[pos])))
        return std::nullopt;
    command.name += Upper(text[pos++]);
    // Digits end at the next letter, so "E0V1" gives E with "0" and then V with "1", no separator
    // needed.
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
        command.argument += text[pos++];
    if (!command.argument.empty())
        command.form = AtCommand::Form::Set;
    if (pos < text.size() && text[pos] == ';')
        ++pos;
    return command;
}

}  // namespace

std::optional<std::vector<AtCommand>> ParseCommandLine(std::string_view afterAt) {
    std::vector<AtCommand> commands;
    std::size_t pos = 0;
    while (pos < afterAt.size()) {
        if (afterAt[pos] == ' ') {
            ++pos;
            continue;
        }
        auto command =
            afterAt[pos] == '+' ? ExtendedCommand(afterAt, pos) : BasicCommand(afterAt, pos);
        if (!command)
            return std::nullopt;
        commands.push_back(std::move(*command));
    }
    return commands;
}

std::vector<Parameter> SplitParameters(std::string_view argument) {
    // Starts with one parameter, so callers may use front() even for an empty argument. The
    // argument "a,b",,3 gives three: a quoted a,b, an empty one and 3.
    std::vector<Parameter> parameters(1);
    bool inQuotes = false;
    for (char c : argument) {
        if (c == '"') {
            inQuotes = !inQuotes;
            // Keeps an empty string in quotes apart from a parameter left out; both have empty
            // text.
            parameters.back().quoted = true;
        } else if (c == ',' && !inQuotes) {
            parameters.emplace_back();
        } else if (inQuotes || c != ' ') {
            parameters.back().text += c;
        }
    }
    return parameters;
}

std::optional<int> NumberOf(const Parameter& parameter) {
    const std::string& t = parameter.text;
    int value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // from_chars stops at the first character that does not fit, so the end is checked to refuse
    // "12a"; a value too large for int is refused through ec. A minus sign passes, so callers
    // check the range themselves.
    if (parameter.quoted || t.empty() || ec != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return value;
}
