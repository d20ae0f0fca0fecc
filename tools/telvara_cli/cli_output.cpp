#include "cli_output.h"

#include "modem_hearing.h"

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

int CliOutput::Failed(std::string_view why) {
    const std::string outcome = hearing ? hearing->Outcome() : std::string();
    return Error(outcome.empty() ? std::string(why) : std::string(why) + ": " + outcome);
}

int CliOutput::Error(std::string_view why) {
    err << "telvara: " << why << std::endl;
    return kExitModem;
}
