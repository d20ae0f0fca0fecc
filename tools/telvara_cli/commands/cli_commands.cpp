/*
 * Carries out one request on a connected modem. RunCliCommand looks the command's name up in a
 * table and runs the function it finds inside OnChosenStorage; that function talks to the driver,
 * prints through the CliOutput and returns the exit status. The functions here use request.args
 * without checking them, so the arguments must have been validated before. Where messages are
 * listed or read as text, text mode comes first, then the character set, and the text is shown to
 * match that set.
 */
#include "cli_commands.h"

#include <charconv>
#include <functional>
#include <map>
#include <sstream>

#include "escaped_field.h"
#include "answer_cutting.h"
#include "cli_checks.h"
#include "cli_errors.h"
#include "cli_pdu_mode.h"
#include "cli_pin.h"
#include "cli_send.h"
#include "cli_smsc.h"
#include "cli_storage.h"
#include "cli_ussd.h"
#include "cli_watch.h"
#include "listing.h"
#include "message_at_index.h"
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

// The 0 says that no line is expected before the final result, so `none` only fills the parameter.
bool TextMode(Telvara& mm) {
    std::string none;
    return mm.SendATCommand("AT+CMGF=1", none, 0);
}

// Most SIMs hold no number of their own: AT+CNUM then answers OK alone (TS 27.007 7.1).
bool NoNumberStored(Telvara& mm) {
    // Runs after GetSubscriberNumber has failed and asks again, now expecting no line before OK.
    // True therefore means that the SIM holds no number, false that the query itself failed.
    std::string none;
    return mm.SendATCommand("AT+CNUM", none, 0);
}

int Info(Telvara& mm, const CliRequest&, CliOutput& output) {
    using Query = bool (Telvara::*)(std::string&);
    const std::pair<const char*, Query> queries[] = {{"manufacturer", &Telvara::GetManufacturerID},
                                                     {"model", &Telvara::GetModelID},
                                                     {"revision", &Telvara::GetRevisionID},
                                                     {"serial", &Telvara::GetSerialNumber},
                                                     {"number", &Telvara::GetSubscriberNumber}};
    // A failed query sets the status but does not stop the loop, so the values that the modem does
    // give are still printed.
    int status = kExitDone;
    NamedValues items;
    for (const auto& [name, query] : queries) {
        std::string value;
        if ((mm.*query)(value)) {
            items.emplace_back(name, value);
        } else if (query == &Telvara::GetSubscriberNumber && NoNumberStored(mm)) {
            // The name stays in the output without a value, and the status stays kExitDone: having
            // no number is an answer, not a failure.
            items.emplace_back(name, std::nullopt);
        } else {
            status = output.Failed(std::string("the ") + name + " query failed");
        }
    }
    output.Items(items);
    return status;
}

int Signal(Telvara& mm, const CliRequest&, CliOutput& output) {
    std::int16_t strength = 0;
    if (!mm.GetSignalQuality(strength))
        return output.Failed("the signal quality query failed");
    output.Signal(strength);
    return kExitDone;
}

// Has to agree with the character set that List and Read choose: under HEX the text stays as the
// driver gave it, under PCCP437 it is turned into UTF-8.
std::string ShownText(const CliRequest& request, const std::string& msg) {
    return request.hex ? msg : Utf8OfCp437(msg);
}

int List(Telvara& mm, const CliRequest& request, CliOutput& output) {
    if (request.pdu)
        return ListPdus(mm, request, output);
    if (!TextMode(mm) || !mm.SetCharacterSet(request.hex ? "HEX" : "PCCP437"))
        return output.Failed("text mode or the character set failed");
    const ListingEnd end =
        ListUntilEnd(mm, ProgramEventPump(), ListQuietTime(request), [&](const ListedEntry& e) {
            // Printed as each entry comes in, so when the modem refuses later on, the entries
            // before that are already out.
            output.Message(e.index, e.unread, e.number, e.timestamp, ShownText(request, e.msg));
        });
    if (end == ListingEnd::NotAsked)
        return output.Error("the listing could not be asked for");
    if (end == ListingEnd::Refused)
        return output.Failed("the listing failed");
    // ListingEnd::Quiet gets here as well as Ok: a listing that just went quiet without a final
    // result counts as done.
    WarnWhenReceivingStorageFull(mm, output);
    return kExitDone;
}

int Read(Telvara& mm, const CliRequest& request, CliOutput& output) {
    if (request.pdu)
        return ReadPdu(mm, request, output);
    // Dereferenced unchecked: the argument must already be known to be a valid index.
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

// The indexes of the message at `index`: every part of a long one, else the entry alone (also
// when it does not read: an empty place is the modem's to refuse).
std::vector<int> IndexesToDelete(Telvara& mm, const CliRequest& request, std::int16_t index) {
    // What the lookup prints goes into a stream that is thrown away. A failed lookup is no error
    // yet, as the delete that follows tells the user how it went.
    std::ostringstream unsaid;
    CliOutput quiet{unsaid, unsaid};
    const auto entries = EntriesOfMessageAt(mm, request, quiet, index);
    std::vector<int> indexes;
    for (const auto& entry : entries.value_or(std::vector<StoredPduEntry>{}))
        indexes.push_back(entry.index);
    // A failed lookup and an empty one both end in the index itself. With parts stored at 4, 7 and
    // 5, asking for 7 gives all three; when nothing reads at 7, the result is 7 alone.
    return indexes.empty() ? std::vector<int>{index} : indexes;
}

int Delete(Telvara& mm, const CliRequest& request, CliOutput& output) {
    const std::int16_t index = *IndexArgument(request.args.front());
    std::string deleted;
    int status = kExitDone;
    // A part that cannot be deleted does not stop the others. For 4, 7, 5 with 7 refused,
    // `deleted` ends as "4,5" and the status is that of the failure.
    for (const int each : IndexesToDelete(mm, request, index)) {
        if (mm.DeleteMessage(static_cast<std::int16_t>(each)))
            deleted += (deleted.empty() ? "" : ",") + std::to_string(each);
        else
            status = output.Failed("deleting message " + std::to_string(each) + " failed");
    }
    // Nothing is printed as deleted when every delete failed.
    if (!deleted.empty())
        output.Item("deleted", deleted);
    return status;
}

// The character set is chosen once, outside the lambda, because Sent may call the lambda again for
// each retry. The text goes to the driver unchanged, so it must already be in hex.
int SendHex7(Telvara& mm, const CliRequest& request, CliOutput& output) {
    if (!mm.SetCharacterSet("HEX"))
        return output.Failed("the character set HEX failed");
    return Sent(mm, request, output,
                [&] { return mm.SendMessage(request.args[0], request.args[1]); });
}

// Sets no character set, unlike SendHex7. Both arguments reach the driver as they were given,
// again on each retry.
int SendPdu(Telvara& mm, const CliRequest& request, CliOutput& output) {
    return Sent(mm, request, output,
                [&] { return mm.SendMessageTPDU(request.args[0], request.args[1]); });
}

int Clock(Telvara& mm, const CliRequest& request, CliOutput& output) {
    if (request.set) {
        // Without an argument the modem gets this computer's local time; a time that was given is
        // passed on as it stands.
        const std::string time = request.args.empty() ? FormatModemClock(LocalNow()).toStdString()
                                                      : request.args.front();
        if (!mm.SetClock(time))
            return output.Failed("setting the clock to " + time + " failed");
    }
    // Read back from the modem after setting too, so the line shows what the modem now holds and
    // not what was sent.
    std::string clock;
    if (!mm.GetClock(clock))
        return output.Failed("the clock query failed");
    output.Item("clock", clock);
    return kExitDone;
}

// A second argument is the number of response lines to wait for, and must already be known to
// parse. The response is printed before the result is judged, so a command that fails still shows
// what it answered.
int At(Telvara& mm, const CliRequest& request, CliOutput& output) {
    std::string response;
    // Without LINES: every line up to the final result.
    const bool ok = request.args.size() > 1
                        ? mm.SendATCommand(request.args[0], response, *ParseInt16(request.args[1]))
                        : mm.SendATCommandToEnd(request.args[0], response);
    for (std::size_t start = 0; start < response.size();) {
        // std::min turns npos into the size, so a last line without a line end is printed too.
        // "AB\r\nCD" gives 0 to 2, then 4 to 6; the next start is 8, past the size of 6, and the
        // loop ends.
        const std::size_t end = std::min(response.find("\r\n", start), response.size());
        output.out << EscapedField(response.substr(start, end - start)) << std::endl;
        start = end + 2;
    }
    return ok ? kExitDone : output.Failed("the command did not end in OK");
}

// Built on the first call and kept for the rest of the run. A new command needs an entry here to
// be reachable.
const std::map<std::string, Command>& CommandTable() {
    static const std::map<std::string, Command> table{{"info", Info},
                                                      {"signal", Signal},
                                                      {"list", List},
                                                      {"read", Read},
                                                      {"delete", Delete},
                                                      {"send", SendText},
                                                      {"send-hex7", SendHex7},
                                                      {"send-pdu", SendPdu},
                                                      {"clock", Clock},
                                                      {"pin", Pin},
                                                      {"watch", Watch},
                                                      {"at", At},
                                                      {"storage", ShowStorages},
                                                      {"smsc", ServiceCentre},
                                                      {"ussd", Ussd}};
    return table;
}

}  // namespace

int RunCliCommand(Telvara& mm, const CliRequest& request, CliOutput& output) {
    // `at` throws std::out_of_range for a name that is not in the table, so the name must have
    // been checked before.
    const Command command = CommandTable().at(request.command);
    // --storage: watch reads new messages where they are stored.
    return OnChosenStorage(mm, request, output, request.command == "watch",
                           [&] { return command(mm, request, output); });
}
