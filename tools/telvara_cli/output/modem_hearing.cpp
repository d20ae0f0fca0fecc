/*
 * Keeps the bytes exchanged for the latest command and puts the modem's last words into a reason
 * for a failure. Written starts a new command, Read collects what comes back, and Outcome reads
 * the last line of it.
 */
#include "modem_hearing.h"

#include "escaped_field.h"

namespace {

// Enough to hold the last lines of any answer.
constexpr std::size_t kHeardBytes = 4096;

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string_view LastLine(std::string_view text) {
    for (;;) {
        const std::size_t end = text.find_last_not_of("\r\n");
        if (end == std::string_view::npos)
            return {};
        text = text.substr(0, end + 1);
        const std::size_t start = text.find_last_of("\r\n");
        const std::string_view line =
            Trimmed(start == std::string_view::npos ? text : text.substr(start + 1));
        if (!line.empty())
            return line;
        // The line was blank: cut it off and look at the one before. At the first line the text
        // becomes empty, which ends the loop.
        text = text.substr(0, start == std::string_view::npos ? 0 : start);
    }
}

}  // namespace

void ModemHearing::Written(std::string_view bytes) {
    written_ = bytes;
    heard_.clear();
}

void ModemHearing::Read(std::string_view bytes) {
    heard_.append(bytes);
    // The oldest bytes go first, since Outcome needs only the end.
    if (heard_.size() > kHeardBytes)
        heard_.erase(0, heard_.size() - kHeardBytes);
}

void ModemHearing::Failed(const SerialPortError& error) {
    if (const auto* open = dynamic_cast<const PortOpenError*>(&error))
        openError_ = *open;
}

std::string ModemHearing::Outcome() const {
    std::string_view said = heard_;
    // A modem with echo on repeats the command; without this, an echo followed by silence would
    // count as an answer.
    if (!written_.empty() && said.starts_with(written_))
        said.remove_prefix(written_.size());
    const std::string_view line = LastLine(said);
    if (line.empty())
        return "no answer";
    return line == "OK" ? std::string() : "refused (" + EscapedField(line) + ")";
}
