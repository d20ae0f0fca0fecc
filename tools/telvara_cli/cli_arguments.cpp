/*
 * Turns the words of the command line into a request, a help text or a usage error, without
 * touching a port. ParseCliArguments takes the general options up to the first word that does not
 * begin with a dash, which is the command; ParseCommand reads the rest by that command's row in
 * Commands(), so --port, --timeout and --trace must stand before the command. The same table gives
 * each command's own help and the command list of the general help. Only the number of a command's
 * arguments is judged here, not what they say.
 */
#include "cli_arguments.h"

#include <charconv>
#include <cmath>
#include <map>

namespace {

// The bound itself is allowed: SetTimeout takes 3600 and refuses 3600.5.
constexpr double kMostTimeoutSeconds = 3600;

// How many words a command takes, counted without its flag: "read 5 --hex" has one argument. The
// usage must begin with a line that shows the syntax, since GeneralUsage cuts that line out for
// its list.
struct CommandSpec {
    std::size_t leastArgs;
    std::size_t mostArgs;
    const char* flag;  // the one flag the command takes, or null
    const char* usage;
};

// Built at the first call and kept for the whole run, so the usage pointers and the iterators into
// it stay valid. The map orders by name, which is why the general help lists the commands
// alphabetically, "at" before "clock".
const std::map<std::string, CommandSpec>& Commands() {
    static const std::map<std::string, CommandSpec> table{
        {"info",
         {0, 0, nullptr,
          "telvara info\n  Manufacturer, model, revision, serial number "
          "and own number, one per line;\n  the number is -- when the SIM holds "
          "none. A query that fails is named on stderr\n  and makes the exit "
          "status 1; the others are printed all the same."}},
        {"ports",
         {0, 0, nullptr,
          "telvara ports\n  The serial ports of this machine, one per line: "
          "device, description,\n  manufacturer, USB vendor id, USB product id, "
          "serial number, and the COMn\n  that opens it (-- for a value not known)."
          " Opens no port."}},
        {"signal",
         {0, 0, nullptr,
          "telvara signal\n  The received signal strength "
          "indication (0 to 31, 99: not known)."}},
        {"list",
         {0, 0, "--hex",
          "telvara list [--hex]\n  Every stored message, one per line: "
          "index, read or unread, number, time stamp, text;\n  done at the "
          "modem's OK (or after 2 s without a new message from a modem that never\n"
          "  says OK). --hex: the texts as hex digits."}},
        {"read",
         {1, 1, "--hex",
          "telvara read INDEX [--hex]\n  One stored message: index, read "
          "or unread, number, time stamp, text.\n  --hex: the text as "
          "hex digits."}},
        {"delete", {1, 1, nullptr, "telvara delete INDEX\n  Deletes the stored message."}},
        {"send",
         {2, 2, nullptr,
          "telvara send NUMBER TEXT\n  Sends TEXT as a text message to "
          "NUMBER (digits, optionally \"+\" first);\n  TEXT holds at most 160 "
          "characters of the GSM alphabet (each of [ ] { } \\ ^ ~ | counts two)."}},
        {"send-hex7",
         {2, 2, nullptr,
          "telvara send-hex7 NUMBER HEX\n  Sends a text given as "
          "hex digits of the GSM 7-bit alphabet (at most 160 septets)."}},
        {"send-pdu",
         {2, 2, nullptr,
          "telvara send-pdu NUMBER HEX\n  Sends HEX (at most 140 "
          "octets) as 8-bit data in PDU mode to a ten-digit "
          "NUMBER."}},
        {"clock",
         {0, 1, "--set",
          "telvara clock\n  The modem's clock.\ntelvara clock --set "
          "[yy/MM/dd,hh:mm:ss]\n  Sets it, from the computer's clock "
          "when no time is given."}},
        {"watch",
         {0, 0, nullptr,
          "telvara watch\n  Prints each new message as it arrives, "
          "until interrupted (Ctrl-C)."}},
        {"at",
         {1, 2, nullptr,
          "telvara at COMMAND [LINES]\n  Runs one command transaction: "
          "COMMAND (e.g. AT+CGMI) and LINES expected\n  information lines "
          "(default 0); prints the lines taken."}},
    };
    return table;
}

// "COM7" and "7" both give 7. The digits must fill the whole text: from_chars stops at the first
// other character, so the test of end refuses "7x", and ec refuses an empty rest ("COM" alone) and
// a number too large for int.
std::optional<int> PortNumber(const std::string& text) {
    const std::string digits = text.starts_with("COM") ? text.substr(3) : text;
    int port = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (ec != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 32767)
        return std::nullopt;
    return port;
}

// Tries the value as a port number first and takes it as a device path only when that fails, so
// "/dev/ttyUSB0" lands in device and "COM3" in port.
bool SetPort(CliRequest& request, const std::string& value) {
    if (const auto port = PortNumber(value)) {
        request.port = *port;
        return true;
    }
    // Text that begins with COM but holds no valid number is an error, not a path: "COM0" is
    // refused here, where it would otherwise be opened as a device of that name.
    if (value.empty() || value.starts_with("COM"))
        return false;
    request.device = value;
    return true;
}

// A finite number of seconds above 0, up to an hour ("nan" and "inf" parse, and are refused).
bool SetTimeout(CliRequest& request, const std::string& value) {
    double seconds = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // The isfinite test cannot be left to the range tests: each comparison with NaN is false, so
    // NaN would pass both of them. The test of end refuses a unit after the number, such as "10s".
    if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(seconds) ||
        seconds <= 0 || seconds > kMostTimeoutSeconds)
        return false;
    request.timeout = seconds;
    return true;
}

// The three fields of a CliParse are the request, the help text and the error, in that order; each
// return in this file fills one of them and leaves the others empty.
CliParse UsageError(const std::string& error) {
    return {std::nullopt, {}, error};
}

// The command's own arguments, its flag and --help among them.
CliParse ParseCommand(CliRequest request, const std::vector<std::string>& args, std::size_t i) {
    const auto entry = Commands().find(request.command);
    if (entry == Commands().end())
        return UsageError("unknown command \"" + request.command + "\"");
    for (; i < args.size(); ++i) {
        // Returns before the arguments are counted, so "telvara read --help" shows the help
        // although the index is missing. A wrong option that stands before --help is still
        // reported first.
        if (args[i] == "--help" || args[i] == "-h")
            return {std::nullopt, entry->second.usage, {}};
        // The null test must come first, as comparing a std::string with a null pointer is
        // undefined. The flag may stand before or after the arguments; for clock it means set, for
        // the other commands that have one it means hex.
        if (entry->second.flag && args[i] == entry->second.flag) {
            (request.command == "clock" ? request.set : request.hex) = true;
        } else if (args[i].starts_with("--")) {
            return UsageError("unknown option " + args[i] + " for " + request.command);
        } else {
            request.args.push_back(args[i]);
        }
    }
    // clock takes a time only together with --set, so its limit falls to 0 without the flag. This
    // can be decided only after the loop, because --set may follow the time.
    const std::size_t most =
        request.command == "clock" && !request.set ? 0 : entry->second.mostArgs;
    if (request.args.size() < entry->second.leastArgs || request.args.size() > most)
        return UsageError("wrong number of arguments\n" + std::string(entry->second.usage));
    return {request, {}, {}};
}

}  // namespace

// Stops at the command and hands the index of the next word to ParseCommand, which returns the
// final result. Reaching the end of the loop therefore means that there were options at most, or
// nothing at all.
CliParse ParseCliArguments(const std::vector<std::string>& args) {
    CliRequest request;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h")
            return {std::nullopt, GeneralUsage(), {}};
        if (arg == "--port" || arg == "--timeout" || arg == "--trace") {
            if (i + 1 >= args.size())
                return UsageError(arg + " needs a value");
            // Stepping i here consumes the value, so it is not looked at as an option or as the
            // command in the next round, even when it begins with a dash. An empty file name for
            // --trace counts as a bad value.
            const std::string& value = args[++i];
            const bool ok = arg == "--port"      ? SetPort(request, value)
                            : arg == "--timeout" ? SetTimeout(request, value)
                                                 : !(request.traceFile = value).empty();
            if (!ok)
                return UsageError("bad value for " + arg + ": " + value);
        } else if (arg.starts_with("-")) {
            return UsageError("unknown option " + arg);
        } else {
            request.command = arg;
            return ParseCommand(request, args, i + 1);
        }
    }
    return UsageError("no command given");
}

// Empty for a name the table does not hold, so a caller can tell an unknown command by it.
std::string CommandUsage(const std::string& command) {
    const auto entry = Commands().find(command);
    return entry == Commands().end() ? std::string() : entry->second.usage;
}

std::string GeneralUsage() {
    std::string usage =
        "Usage: telvara [--port COMn|n|DEVICE] [--timeout SECONDS] [--trace FILE] COMMAND "
        "[ARGS]\n\n"
        "Works a GSM modem on a serial port through the Telvara driver.\n"
        "  --port      COMn or n (COMn opens $TELVARA_COMn, else /dev/ttyS<n-1>), or a device\n"
        "              path such as /dev/ttyUSB0 (default: COM1); telvara ports lists them\n"
        "  --timeout   how long each step may wait for the modem, more than 0 and at most\n"
        "              3600 (default: 10 s for commands, 60 s for the network's report of a\n"
        "              sent message)\n"
        "  --trace     append the dialogue with the modem to FILE, one line per piece:\n"
        "              seconds since start, > written or < read, then the bytes with \\r, \\n,\n"
        "              \\\\ and \\xhh for the other control and 8-bit bytes (default: the file\n"
        "              that $TELVARA_TRACE names, which every program of the suite traces to)\n\n"
        "Commands (telvara COMMAND --help tells more):\n";
    // Takes the text before the first line feed: for "read" that is "telvara read INDEX [--hex]".
    // A new row in Commands() thus appears in the list without a change here.
    for (const auto& [name, entry] : Commands()) {
        const std::string first = entry.usage;
        usage += "  " + first.substr(0, first.find('\n')) + "\n";
    }
    return usage +
           "\nOutput: one line per item, fields apart by tabs; tabs, line ends and \\ in texts\n"
           "are written \\t, \\n, \\r and \\\\.\n"
           "Errors name the device and the reason; a modem that said nothing is told\n"
           "(\"no answer\") from one that refused (\"refused\" and what it said).\n"
           "Exit status: 0 done, 1 the modem refused or did not answer in time, or the port\n"
           "did not open; 2 usage error, found before any port opens.\n";
}
