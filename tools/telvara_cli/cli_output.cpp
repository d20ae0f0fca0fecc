/*
 * Writes results as tab-separated lines on out and failures on err, each line flushed by std::endl
 * so that a reader of a pipe sees it at once. Failed adds the modem's cause to the reason, and
 * both Failed and Error end in Warning, which puts the program's name in front.
 */
#include "cli_output.h"

#include "cli_errors.h"
#include "modem_hearing.h"

// The backslash is escaped too, so the form can be undone: a real tab becomes \t, while a
// backslash followed by t in the text becomes \\t.
std::string EscapedField(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void CliOutput::Item(std::string_view name, std::string_view value) {
    out << name << '\t' << EscapedField(value) << std::endl;
}

void CliOutput::Message(std::int16_t index, bool unread, std::string_view number,
                        std::string_view timestamp, std::string_view text) {
    out << index << '\t' << (unread ? "unread" : "read") << '\t' << EscapedField(number) << '\t'
        << EscapedField(timestamp) << '\t' << EscapedField(text) << std::endl;
}

void CliOutput::Storage(std::string_view name, int used, int total,
                        const std::vector<std::string_view>& roles) {
    std::string joined;
    // Two roles "read" and "write" join to "read,write"; with none the field is "--", so the line
    // keeps its four columns.
    for (const auto role : roles) joined += (joined.empty() ? "" : ",") + std::string(role);
    out << EscapedField(name) << '\t' << used << '\t' << total << '\t'
        << (joined.empty() ? "--" : joined) << std::endl;
}

void CliOutput::Ussd(std::string_view text) {
    Item("ussd", text);
}

FailureCause CliOutput::LastCause() const {
    // A final result says most; a modem that ended with words of its own ("COMMAND NOT
    // SUPPORT") gave none, and only the bytes it said tell them.
    if (modem && !modem->LastExchangeEnd().finalResult.empty())
        return CauseOfFailure(modem->LastExchangeEnd());
    if (hearing)
        return {hearing->Outcome(), {}, std::nullopt};
    // Reached without a final result and without hearing; with no modem either, the cause is empty
    // and Failed prints the reason alone.
    return modem ? CauseOfFailure(modem->LastExchangeEnd()) : FailureCause{};
}

int CliOutput::Failed(std::string_view why) {
    return Failed(why, LastCause());
}

int CliOutput::Failed(std::string_view why, const FailureCause& cause) {
    Error(cause.words.empty() ? std::string(why) : std::string(why) + ": " + cause.words);
    // The hint gets its own line after the error.
    if (!cause.hint.empty())
        Warning(cause.hint);
    return kExitModem;
}

int CliOutput::Error(std::string_view why) {
    Warning(why);
    return kExitModem;
}

void CliOutput::Warning(std::string_view note) {
    err << "telvara: " << note << std::endl;
}
