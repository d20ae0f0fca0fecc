/*
 * Turns the command line into a SimOptions, or into an error text, or into neither when help is
 * wanted. ParseSimOptions walks the arguments once from left to right and looks each option up in
 * a table of setters; a setter checks its value, stores it in its field and returns false to
 * refuse it. The first wrong argument ends the walk, and what was filled in so far is dropped with
 * it. The one argument that is no option becomes the link, which must be there at the end.
 */
#include "sim_options.h"

#include <charconv>
#include <functional>
#include <map>

namespace {

// The whole text must be a number from 0 up. "12x" stops from_chars before the end, "" and "+5" do
// not parse, a number too big for int gives an error code, and "-1" parses but is refused by its
// sign.
std::optional<int> Count(const std::string& text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

using Setter = std::function<bool(SimOptions&, const std::string&)>;

// The field comes as a pointer to member, so one function serves every text option. An empty value
// is stored before it is refused, which does no harm as the caller then drops the options.
Setter Text(std::string SimOptions::*field) {
    return [field](SimOptions& o, const std::string& v) {
        o.*field = v;
        return !v.empty();
    };
}

// Zero is taken, negative numbers are not: the -1 that silentAfter starts with can be had only by
// leaving --silent-after out.
Setter Number(int FaultOptions::*field) {
    return [field](SimOptions& o, const std::string& v) {
        const auto n = Count(v);
        if (n)
            o.faults.*field = *n;
        return n.has_value();
    };
}

bool SetUnanswered(SimOptions& o, const std::string& v) {
    o.faults.unanswered = v;
    return !v.empty();
}

bool SetLineRate(SimOptions& o, const std::string& v) {
    const auto n = Count(v);
    // Both ends of the range are taken. 0 is refused, so an unpaced line is had by leaving the
    // option out.
    if (!n || *n < 300 || *n > 4'000'000)
        return false;
    o.lineRate = *n;
    return true;
}

const std::map<std::string, Setter>& OptionTable() {
    // Built at the first call and then shared. The setters hold no SimOptions, only which field to
    // set, so the same table fits any parse. A new option that takes a value needs its entry here
    // and its text in SimUsage.
    static const std::map<std::string, Setter> table{
        {"--number", Text(&SimOptions::number)},
        {"--network", Text(&SimOptions::networkDir)},
        {"--messages", Text(&SimOptions::messagesFile)},
        {"--phonebook", Text(&SimOptions::phonebookFile)},
        {"--profile", Text(&SimOptions::profile)},
        {"--log", Text(&SimOptions::logFile)},
        {"--line-rate", SetLineRate},
        {"--delay", Number(&FaultOptions::delayMs)},
        {"--silent-after", Number(&FaultOptions::silentAfter)},
        {"--silent-for", Number(&FaultOptions::silentFor)},
        {"--garbage-at", Number(&FaultOptions::garbageAt)},
        {"--burst-at", Number(&FaultOptions::burstAt)},
        {"--burst-lines", Number(&FaultOptions::burstLines)},
        {"--hangup-at", Number(&FaultOptions::hangupAt)},
        {"--unanswered-text", Number(&FaultOptions::unansweredText)},
        {"--unanswered", SetUnanswered},
    };
    return table;
}

}  // namespace

ParsedOptions ParseSimOptions(const std::vector<std::string>& args) {
    SimOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Neither options nor error: this pair of empties is what tells the caller to show the
        // help. A mistake further left has already returned its error by then.
        if (arg == "--help" || arg == "-h")
            return {};
        // A flag without a value stays out of the table, since every option found there takes the
        // argument after it.
        if (arg == "--exit-with-parent") {
            options.exitWithParent = true;
            continue;
        }
        const auto option = OptionTable().find(arg);
        if (option != OptionTable().end()) {
            // For a lone "--log", i is 0 and the size 1, so there is nothing left to take as its
            // value.
            if (i + 1 >= args.size())
                return {std::nullopt, arg + " needs a value"};
            // Moving i on keeps the value from being read as an option or as LINK: in "--delay 50
            // /tmp/m" the walk goes from 0 to 1 for the 50, then to 2 for the link. A value may
            // thus begin with "-", and when an option is repeated the last one holds.
            if (!option->second(options, args[++i]))
                return {std::nullopt, "bad value for " + arg + ": " + args[i]};
        } else if (arg.starts_with("-")) {
            // Reached only by what the table does not know, so a LINK that begins with "-" has to
            // be given with a path, as "./-x".
            return {std::nullopt, "unknown option " + arg};
        } else if (options.link.empty()) {
            options.link = arg;
        } else {
            return {std::nullopt, "more than one LINK given: " + arg};
        }
    }
    // An empty argument counts as no link, so it ends here too.
    if (options.link.empty())
        return {std::nullopt, "LINK is missing"};
    return {options, {}};
}

const char* SimUsage() {
    // A raw string, shown with its line breaks and blanks as they stand. The range of --line-rate
    // and the 60 burst lines are repeated here by hand and must follow SetLineRate and
    // FaultOptions when those change.
    return R"(Usage: modem-sim [OPTIONS] LINK

A simulated GSM modem on a pseudo-terminal. It makes LINK a symlink to the pty's slave and
answers there in the AT text dialogue of 3GPP TS 27.007 / 27.005 until it is ended (SIGTERM or
SIGINT). Point a COM port at it with TELVARA_COMn=LINK; any other program that speaks AT can
take LINK as its modem device. tools/README.md lists the commands it answers.

Options:
  --number NUMBER     own number: AT+CNUM answers it; the network delivers to it
  --network DIR       network folder shared by several simulators: a message sent to
                      another simulator's number is stored there ("+CMTI:" announces it)
  --messages FILE     messages stored at start (format: see the samples folder)
  --phonebook FILE    phonebook entries at start, a line each: SM or ME, an optional
                      index, the number, the name ("SM +15551230002 Alice")
  --profile NAME|FILE the modem's variant: standard (default), bare, chatty, or a
                      profile file of "key value" lines
  --log FILE          append each command line received to FILE
  --exit-with-parent  end when the process that started the simulator ends
  --line-rate BAUD    pace what the modem sends and takes as a serial line of BAUD
                      (300 to 4000000; 10 bits a byte) would; default: as fast as the pty
Faults (commands count from 1, one per AT command line):
  --delay MS          wait MS milliseconds before each answer and each prompt
  --silent-after N    answer the first N commands, then nothing
  --silent-for K      ... for K commands only, then answer again (default: for good)
  --garbage-at N      garbage lines before the answer to command N
  --burst-at N        a burst of unsolicited lines before the answer to command N
  --burst-lines K     lines in that burst (default 60)
  --hangup-at N       hang up halfway through the answer to command N; a new pty
                      then appears at LINK (reconnect to go on)
  --unanswered-text N no answer at all to the N-th message text after its Ctrl-Z (no
                      reference, no OK); the message goes all the same
  --unanswered CMD    no answer to the command line ATCMD, each time it comes
                      (--unanswered +CPMS?)
  --help              this text

One modem:
  modem-sim /tmp/modem1 --number 5551230001 --messages samples/inbox.txt &
  TELVARA_COM1=/tmp/modem1 telvara --port 1 list

A network of two:
  mkdir -p /tmp/gsmnet
  modem-sim /tmp/modem1 --number 5551230001 --network /tmp/gsmnet &
  modem-sim /tmp/modem2 --number 5551230002 --network /tmp/gsmnet &
  telvara --port /tmp/modem1 send 5551230002 "Hello"
  telvara --port /tmp/modem2 list
)";
}
