/*
 * Runs one command on a connected driver: RunCliCommand finds its function in a table and calls it
 * within OnChosenStorage. The functions share one signature; each asks the modem, writes what it
 * got through CliOutput and returns the exit status. They take the arguments as already checked
 * and dereference the parsed values without a test, so CheckCliArguments must have accepted the
 * request first. Commands that carry message text set the character set before they read or send,
 * and the three sends share Sent for retries and for the wording of a failure.
 */
#include "cli_commands.h"

#include <charconv>
#include <functional>
#include <map>

#include "answer_cutting.h"
#include "cli_checks.h"
#include "cli_errors.h"
#include "cli_send_retry.h"
#include "cli_smsc.h"
#include "cli_storage.h"
#include "cli_ussd.h"
#include "cli_watch.h"
#include "clock.h"
#include "cp437.h"
#include "telvara.h"
// (Qt after the driver's headers)
#include "qt_event_pump.h"

namespace {

using Command = int (*)(Telvara&, const CliRequest&, CliOutput&);

std::string Utf8OfCp437(const std::string& bytes) {
    return FromCp437(bytes).toStdString();
}

// Ends with the plain OK of AT+CMGF=1, hence the 0 information lines. The callers run it before
// they read messages, since number, time stamp and text come as separate fields only in text mode.
bool TextMode(Telvara& mm) {
    std::string none;
    return mm.SendATCommand("AT+CMGF=1", none, 0);
}

// Most SIMs hold no number of their own: AT+CNUM then answers OK alone (TS 27.007 7.1).
bool NoNumberStored(Telvara& mm) {
    std::string none;
    return mm.SendATCommand("AT+CNUM", none, 0);
}

int Info(Telvara& mm, const CliRequest&, CliOutput& output) {
    using Query = bool (Telvara::*)(std::string&);
    // The printed names stand beside the driver's member functions, so the order here is the order
    // of the output.
    const std::pair<const char*, Query> queries[] = {{"manufacturer", &Telvara::GetManufacturerID},
                                                     {"model", &Telvara::GetModelID},
                                                     {"revision", &Telvara::GetRevisionID},
                                                     {"serial", &Telvara::GetSerialNumber},
                                                     {"number", &Telvara::GetSubscriberNumber}};
    int status = kExitDone;
    for (const auto& [name, query] : queries) {
        std::string value;
        if ((mm.*query)(value)) {
            // A failed query sets the status but does not leave the loop, so the remaining values
            // are still printed and a later success does not clear the failure.
            output.Item(name, value);
        } else if (query == &Telvara::GetSubscriberNumber && NoNumberStored(mm)) {
            // A SIM without a number is no failure: the line reads "--" and the status stays as it
            // was. The second AT+CNUM, which expects no information line, tells this case from a
            // query that really failed.
            output.Item(name, "--");
        } else {
            status = output.Failed(std::string("the ") + name + " query failed");
        }
    }
    return status;
}

int Signal(Telvara& mm, const CliRequest&, CliOutput& output) {
    std::int16_t strength = 0;
    if (!mm.GetSignalQuality(strength))
        return output.Failed("the signal quality query failed");
    output.Item("signal", std::to_string(strength));
    return kExitDone;
}

// Must follow the same hex setting as the SetCharacterSet call before it: under HEX the modem
// gives hex digits, printed as they are, and under PCCP437 it gives code page bytes that need
// conversion.
std::string ShownText(const CliRequest& request, const std::string& msg) {
    return request.hex ? msg : Utf8OfCp437(msg);
}

int List(Telvara& mm, const CliRequest& request, CliOutput& output) {
    if (!TextMode(mm) || !mm.SetCharacterSet(request.hex ? "HEX" : "PCCP437"))
        return output.Failed("text mode or the character set failed");
    // How long the modem may be silent before the listing counts as ended. --timeout can only
    // shorten it: 0.5 offers 500 ms to std::min, while a large value leaves kListQuietTime in
    // force.
    const auto quiet =
        request.timeout
            ? std::min(kListQuietTime,
                       std::chrono::milliseconds(static_cast<long>(*request.timeout * 1000)))
            : kListQuietTime;
    const ListingEnd end = ListUntilEnd(mm, ProgramEventPump(), quiet, [&](const ListedEntry& e) {
        output.Message(e.index, e.unread, e.number, e.timestamp, ShownText(request, e.msg));
    });
    // Nothing was asked, so Error leaves out the cause of the last exchange, which would belong to
    // something else; a refusal below goes through Failed and names it.
    if (end == ListingEnd::NotAsked)
        return output.Error("the listing could not be asked for");
    if (end == ListingEnd::Refused)
        return output.Failed("the listing failed");
    WarnWhenReceivingStorageFull(mm, output);
    return kExitDone;
}

int Read(Telvara& mm, const CliRequest& request, CliOutput& output) {
    // The index must have passed IndexArgument before, as an empty optional is not caught here.
    const std::int16_t index = *IndexArgument(request.args.front());
    if (!TextMode(mm) || !mm.SetCharacterSet(request.hex ? "HEX" : "PCCP437"))
        return output.Failed("text mode or the character set failed");
    bool unread = false;
    std::string number, timestamp, msg;
    if (!mm.ReadMessage(index, unread, number, timestamp, msg))
        return output.Failed("no message read at index " + std::to_string(index));
    output.Message(index, unread, number, timestamp, ShownText(request, msg));
    return kExitDone;
}

int Delete(Telvara& mm, const CliRequest& request, CliOutput& output) {
    const std::int16_t index = *IndexArgument(request.args.front());
    if (!mm.DeleteMessage(index))
        return output.Failed("deleting message " + std::to_string(index) + " failed");
    output.Item("deleted", std::to_string(index));
    return kExitDone;
}

void Pause(std::chrono::milliseconds pause) {
    // The condition never holds, so only the deadline ends the wait. Going through the event pump
    // keeps events served during the pause, which a plain sleep would not do.
    ProgramEventPump().PumpUntil([] { return false; }, EventPump::Clock::now() + pause);
}

// One send, tried again as --retries allows; "sent OK" once it went.
int Sent(Telvara& mm, const CliRequest& request, CliOutput& output,
         const std::function<bool()>& send) {
    // The pause is given in seconds and cut to whole milliseconds: 1.5 becomes 1500.
    const RetryPlan plan{request.retries,
                         std::chrono::milliseconds(static_cast<long>(request.retryPause * 1000))};
    const SendTry last = SendWithRetries(
        plan, output,
        [&] {
            // The braces fix the order from left to right: the send runs first and LastExchangeEnd
            // is read after it. With a function call's parentheses the order would be open, and
            // the end could be that of the exchange before.
            return SendTry{send(), mm.LastExchangeEnd()};
        },
        Pause);
    if (last.sent) {
        output.Item("sent", "OK");
        return kExitDone;
    }
    FailureCause cause = output.LastCause();
    // The bytes heard last may answer the switch back to text mode after a PDU send, not the
    // send itself: a send without a final result had no answer.
    if (cause.words.empty() && last.end.finalResult.empty())
        cause = CauseOfFailure(last.end);
    // A reference without the final OK leaves open whether the message went, so this case has its
    // own wording: a user who simply sends again might deliver the text twice. The cause is passed
    // on explicitly, as Failed would otherwise work it out anew and miss the choice made above.
    if (!last.end.sendReport.empty())
        return output.Failed("the modem gave a reference (" + TrimmedLine(last.end.sendReport) +
                                 ") but did not end the send with OK, so the message may have "
                                 "gone out",
                             cause);
    return output.Failed(
        cause.Refused() ? "the network refused the message" : "the message was not sent", cause);
}

int Send(Telvara& mm, const CliRequest& request, CliOutput& output) {
    // The text must have been found to fit code page 437 before, since bytes is dereferenced below
    // without a test.
    const auto bytes = ToCp437(QString::fromStdString(request.args[1])).bytes;
    if (!mm.SetCharacterSet("PCCP437"))
        return output.Failed("the character set PCCP437 failed");
    return Sent(mm, request, output, [&] { return mm.SendMessage(request.args[0], *bytes); });
}

// Under the HEX character set the driver gets the digits unchanged as the message text.
int SendHex7(Telvara& mm, const CliRequest& request, CliOutput& output) {
    if (!mm.SetCharacterSet("HEX"))
        return output.Failed("the character set HEX failed");
    return Sent(mm, request, output,
                [&] { return mm.SendMessage(request.args[0], request.args[1]); });
}

int SendPdu(Telvara& mm, const CliRequest& request, CliOutput& output) {
    return Sent(mm, request, output,
                [&] { return mm.SendMessageTPDU(request.args[0], request.args[1]); });
}

int Clock(Telvara& mm, const CliRequest& request, CliOutput& output) {
    // After setting, control falls through to the query, so the line printed is the time the modem
    // reports and not the one it was given.
    if (request.set) {
        const std::string time = request.args.empty() ? FormatModemClock(LocalNow()).toStdString()
                                                      : request.args.front();
        if (!mm.SetClock(time))
            return output.Failed("setting the clock to " + time + " failed");
    }
    std::string clock;
    if (!mm.GetClock(clock))
        return output.Failed("the clock query failed");
    output.Item("clock", clock);
    return kExitDone;
}

int At(Telvara& mm, const CliRequest& request, CliOutput& output) {
    // LINES defaults to 0, which fits a command answered by OK alone; a given value must already
    // be known to parse as a 16-bit number.
    const std::int16_t lines = request.args.size() > 1 ? *ParseInt16(request.args[1]) : 0;
    std::string response;
    const bool ok = mm.SendATCommand(request.args[0], response, lines);
    // Lines taken are printed even when the command failed. For "A\r\nB\r\n" start goes 0, 3, 6
    // and stops at the size, so no empty line follows; without a closing pair std::min turns npos
    // into the end of the text.
    for (std::size_t start = 0; start < response.size();) {
        const std::size_t end = std::min(response.find("\r\n", start), response.size());
        output.out << EscapedField(response.substr(start, end - start)) << std::endl;
        start = end + 2;
    }
    return ok ? kExitDone : output.Failed("the command did not end in OK");
}

// The keys must match the command names of the request exactly; a function added here needs the
// common signature of Command.
const std::map<std::string, Command>& CommandTable() {
    static const std::map<std::string, Command> table{{"info", Info},
                                                      {"signal", Signal},
                                                      {"list", List},
                                                      {"read", Read},
                                                      {"delete", Delete},
                                                      {"send", Send},
                                                      {"send-hex7", SendHex7},
                                                      {"send-pdu", SendPdu},
                                                      {"clock", Clock},
                                                      {"watch", Watch},
                                                      {"at", At},
                                                      {"storage", ShowStorages},
                                                      {"smsc", ServiceCentre},
                                                      {"ussd", Ussd}};
    return table;
}

}  // namespace

int RunCliCommand(Telvara& mm, const CliRequest& request, CliOutput& output) {
    // at throws std::out_of_range for a name the table lacks, such as "ports", so such a request
    // must not come here. The lookup stands before OnChosenStorage, so the throw comes before the
    // modem is asked for anything.
    const Command command = CommandTable().at(request.command);
    // --storage: watch reads new messages where they are stored.
    return OnChosenStorage(mm, request, output, request.command == "watch",
                           [&] { return command(mm, request, output); });
}
