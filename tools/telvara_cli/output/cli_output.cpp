/*
 * Writes what a command has to tell, either as tab-separated lines or as JSON lines on `out`, and
 * its failures and notes on `err` or in the log. The item calls choose the form by `json`; in
 * plain lines, texts from the modem go through EscapedField so that a tab or line end in them
 * cannot break the columns. Failures run from Failed through LastCause to Error, and from there to
 * the log when one is set or to Warning when not.
 */
#include "cli_output.h"

#include "cli_errors.h"
#include "cli_json.h"
#include "escaped_field.h"
#include "log_lines.h"
#include "modem_hearing.h"
#include "port_line.h"
#include "sms/visible_text.h"

void CliOutput::Item(std::string_view name, std::string_view value) {
    if (json) {
        // Flushed with each item, so that a reader on a pipe sees it at once and not when the
        // buffer fills.
        out << JsonLine(ItemsJson({{std::string(name), std::string(value)}})) << std::flush;
        return;
    }
    out << name << '\t' << EscapedField(value) << std::endl;
}

void CliOutput::Items(const NamedValues& items) {
    if (json) {
        out << JsonLine(ItemsJson(items)) << std::flush;
        return;
    }
    // With `json` off, Item writes one plain line for each value. In JSON the values have to share
    // one object, which is why that case is handled above.
    for (const auto& [name, value] : items) Item(name, value.value_or("--"));
}

void CliOutput::Signal(int rssi) {
    if (json)
        out << JsonLine(SignalJson(rssi)) << std::flush;
    else
        Item("signal", std::to_string(rssi));
}

void CliOutput::Message(std::int16_t index, bool unread, std::string_view number,
                        std::string_view timestamp, std::string_view text) {
    // Brought into the same form as a PDU mode message, so that both are written by one method.
    Shown(ShownOfTextMode(index, unread, number, timestamp, text));
}

void CliOutput::Shown(const ShownMessage& m) {
    if (json) {
        out << JsonLine(MessageJson(m)) << std::flush;
        return;
    }
    out << EscapedField(IndexField(m)) << '\t' << m.status << '\t' << EscapedField(m.from) << '\t'
        << EscapedField(m.stamp) << '\t' << EscapedField(m.text) << std::endl;
}

void CliOutput::Shown(const ShownReport& r) {
    if (json) {
        out << JsonLine(ReportJson(r)) << std::flush;
        return;
    }
    out << (r.index ? std::to_string(*r.index) : "--") << "\treport\t" << EscapedField(r.recipient)
        << '\t' << EscapedField(r.dischargeStamp) << '\t' << EscapedField(ReportText(r))
        << std::endl;
}

void CliOutput::Storage(std::string_view name, int used, int total,
                        const std::vector<std::string_view>& roles) {
    if (json) {
        out << JsonLine(StorageJson({std::string(name), used, total}, roles)) << std::flush;
        return;
    }
    std::string joined;
    // The comma goes before each role but the first: "read,receive".
    for (const auto role : roles) joined += (joined.empty() ? "" : ",") + std::string(role);
    out << EscapedField(name) << '\t' << used << '\t' << total << '\t'
        << (joined.empty() ? "--" : joined) << std::endl;
}

void CliOutput::Port(const SerialPortDescription& port, std::optional<int> comPort) {
    out << (json ? JsonLine(PortJson(port, comPort)) : PortLine(port, comPort) + '\n');
}

void CliOutput::SentPart(std::size_t part, std::size_t count, std::optional<int> reference) {
    // In JSON the references come together in the object that Sent writes.
    if (json)
        return;
    out << "part\t" << part << '/' << count << '\t'
        << (reference ? std::to_string(*reference) : "--") << std::endl;
}

void CliOutput::Sent(const SendResult& result) {
    if (json)
        out << JsonLine(SendJson(result)) << std::flush;
    else if (result.sent)
        Item("sent", "OK");
}

void CliOutput::Ussd(std::string_view text) {
    Item("ussd", text);
}

FailureCause CliOutput::LastCause() const {
    // A final result says most; a modem that ended with words of its own ("COMMAND NOT
    // SUPPORT") gave none, and only the bytes it said tell them.
    if (modem && !modem->LastExchangeEnd().finalResult.empty())
        return CauseOfFailure(modem->LastExchangeEnd());
    // The words come from the bytes heard, so this cause has neither a hint nor a ModemError, and
    // Refused() is false for it even when the words say "refused".
    if (hearing)
        return {hearing->Outcome(), {}, std::nullopt};
    return modem ? CauseOfFailure(modem->LastExchangeEnd()) : FailureCause{};
}

int CliOutput::Failed(std::string_view why) {
    return Failed(why, LastCause());
}

int CliOutput::Failed(std::string_view why, const FailureCause& cause) {
    // The words are empty when the modem ended with OK but not with what was asked; then `why`
    // stands alone, without a dangling colon.
    Error(cause.words.empty() ? std::string(why) : std::string(why) + ": " + cause.words);
    // On a line of its own, after the error it belongs to.
    if (!cause.hint.empty())
        Warning(cause.hint);
    return kExitModem;
}

int CliOutput::Error(std::string_view why) {
    const std::string text = port.empty() ? std::string(why) : port + ": " + std::string(why);
    if (log)
        log->Line(LogLevel::Error, text);
    else
        Warning(text);
    return kExitModem;
}

void CliOutput::Warning(std::string_view note) {
    // Passed on as it is, since LogLines::Line does the escaping itself; escaping here too would
    // do it twice.
    if (log)
        return log->Line(LogLevel::Warning, note);
    // A note may quote the modem or a message: shown, never run.
    err << "telvara: " << sms::VisibleText(note) << std::endl;
}

void CliOutput::Info(std::string_view note) {
    // Without a log there are no levels to tell events from warnings, so the note goes to `err` in
    // the same form.
    if (!log)
        return Warning(note);
    log->Line(LogLevel::Info, note);
}
