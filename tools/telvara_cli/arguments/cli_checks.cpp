/*
 * Decides whether a command line goes on to run, prints help or ends as a usage error. StartCli
 * parses the arguments, rewrites the number of a send command into its dial form and hands the
 * request to CheckCliArguments, which passes the three sends on to CheckSend. Each check answers
 * with an error text, and an empty string means it found nothing wrong. A command without a rule
 * here passes unchecked. The checks index straight into the argument list, so the parser must have
 * made sure of the required arguments first.
 */
#include "cli_checks.h"

#include "answer_cutting.h"
#include "cli_output.h"
#include "cli_send_plan.h"
#include "command_text_checks.h"
#include "sms/hex_text.h"
#include "sms/address.h"
#include "sms/dial_string.h"
#include "submission_checks.h"
#include "ussd.h"

namespace {

// TS 23.040 9.2.3.16: the user data of one message in the 7-bit alphabet.
constexpr std::size_t kMostSeptets = sms::kSingleSeptets;

std::string CheckSend(const CliRequest& request) {
    const std::string& number = request.args[0];
    const std::string& body = request.args[1];
    if (body.empty())
        return "nothing to send: the text is empty";
    if (request.command == "send-pdu") {
        if (!IsPduDestination(number))
            return "NUMBER must be exactly ten digits for send-pdu";
        if (!IsPduUserData(body))
            return "HEX must be an even number of hex digits, at most 280";
        return {};
    }
    if (request.command == "send") {
        const auto plan = PlanSend(number, body, 0);
        return plan ? std::string() : plan.error;
    }
    if (!IsDialString(number))
        return "NUMBER must be digits, optionally with \"+\" first";
    if (!IsSendableText(body))
        return "the text may not hold Ctrl-Z or ESC";
    // The odd length has to be refused before the division below: 321 digits would halve to 160
    // and pass as a full message.
    if (request.command == "send-hex7" && (!IsHexText(body) || body.size() % 2 != 0))
        return "HEX must be an even number of hex digits";
    if (request.command == "send-hex7" && body.size() / 2 > kMostSeptets)
        return "HEX holds more than the 160 septets of one message";
    return {};
}

}  // namespace

std::optional<std::int16_t> IndexArgument(const std::string& text) {
    const auto index = ParseInt16(text);
    if (!index || *index < 0)
        return std::nullopt;
    return index;
}

std::string CheckCliArguments(const CliRequest& request) {
    const std::string& c = request.command;
    if ((c == "read" || c == "delete") && !IndexArgument(request.args.front()))
        return "INDEX must be a number from 0 to 32767";
    if (c == "at" && request.args.size() > 1) {
        const auto lines = ParseInt16(request.args[1]);
        if (!lines || *lines < 0 || *lines > 48)
            return "LINES must be a number from 0 to 48";
    }
    if (c == "send" || c == "send-hex7" || c == "send-pdu")
        return CheckSend(request);
    // A clock --set without a time passes here; only a given time has its form checked.
    if (c == "clock" && request.set && !request.args.empty() && !IsModemClock(request.args[0]))
        return "the clock must be yy/MM/dd,hh:mm:ss, optionally with a zone such as +04";
    if (c == "ussd" && !IsUssdCode(request.args.front()))
        return "CODE must be digits, * and # (at most 160), such as *100#";
    if (c == "smsc" && request.set) {
        const auto centre = sms::AddressOfText(request.args.front());
        if (!centre)
            return "NUMBER: " + centre.error;
    }
    return {};
}

CliStart StartCli(const std::vector<std::string>& args) {
    CliParse parse = ParseCliArguments(args);
    if (!parse.help.empty())
        return {std::nullopt, kExitDone, parse.help, {}};
    // After a parse error there may be no request to dereference, so the command counts as empty
    // and the rewriting below is skipped.
    const std::string& c = parse.error.empty() ? parse.request->command : std::string();
    // The rewriting comes before the check, so that the check sees the same number that the
    // returned request carries.
    if ((c == "send" || c == "send-hex7" || c == "send-pdu") &&
        !parse.request->args.empty())
        parse.request->args[0] = DialStringOfWritten(parse.request->args[0]);
    const std::string error = parse.error.empty() ? CheckCliArguments(*parse.request) : parse.error;
    if (!error.empty())
        return {std::nullopt,
                kExitUsage,
                {},
                "telvara: " + error + "\n(telvara --help tells the usage)"};
    return {parse.request, kExitDone, {}, {}};
}
