/*
 * Checks caller text by its characters alone: a clock against a fixed layout, a character set name
 * against the characters allowed, a command against line breaks.
 */
#include "command_text_checks.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// `text` has the layout of `pattern`, where "9" stands for a digit and "+" for a sign.
bool HasLayout(std::string_view text, std::string_view pattern) {
    if (text.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool fits = pattern[i] == '9'   ? IsDigit(text[i])
                          : pattern[i] == '+' ? text[i] == '+' || text[i] == '-'
                                              : text[i] == pattern[i];
        if (!fits)
            return false;
    }
    return true;
}

}  // namespace

bool IsModemClock(std::string_view clock) {
    // Only the layout counts, not the ranges of month or hour: "99/99/99,99:99:99" itself passes.
    return HasLayout(clock, "99/99/99,99:99:99") || HasLayout(clock, "99/99/99,99:99:99+99");
}

bool IsCharacterSetName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        // The cast is needed: std::isalnum is undefined for the negative values that a plain char
        // may hold.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
    });
}

bool IsOneCommandLine(std::string_view command) {
    return command.find_first_of("\r\n") == std::string_view::npos;
}
