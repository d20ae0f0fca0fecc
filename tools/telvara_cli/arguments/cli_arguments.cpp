/*
 * Turns the words of a command line into a filled request, a text to print or a usage error,
 * without opening a port or a file. General options are read first; the first word without a dash
 * names the command, and ParseCommand takes everything behind it. The command's table row says
 * which options and how many arguments it accepts, and the option rules say how each value is
 * checked and stored. Rules that tie several options together are tested after the loop over the
 * words, so options may come in any order. The same table supplies the help texts.
 */
#include "cli_arguments.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>

#include "log_lines.h"
#include "message_storage.h"
#include "program_version.h"

namespace {

// Inclusive, and shared: SetSeconds goes through SetTimeout, so the limit also holds for
// --retry-pause, --parts-wait, --exec-timeout and --keep-alive.
constexpr double kMostTimeoutSeconds = 3600;
// Inclusive: --retries 10 passes and 11 is a bad value. The usage text of send names the same
// limit and has to change with it.
constexpr int kMostRetries = 10;
// Takes effect in ParseCommand when serve is given no --retries. The usage text of serve names
// this number too.
constexpr int kServeRetries = 2;

using Options = std::vector<std::string_view>;

// One row of the command table. The argument counts are inclusive and leave out options and their
// values: 0 and 1 make the ID of outbox optional, 2 and 2 make both NUMBER and TEXT of send
// required.
struct CommandSpec {
    std::size_t leastArgs;
    std::size_t mostArgs;  // with --set, for the commands that take it; else none
    Options options;       // the options the command takes, from kOptionRules
    // The text up to the first line end must stand alone as a synopsis, because GeneralUsage
    // prints just that part for each command.
    const char* usage;
};

const Options kStorageOption{"--storage"};
// Shared by send-hex7 and send-pdu. The table copies it when Commands is first called, so that
// call must come after the globals here are constructed, not from the initializer of a global
// elsewhere.
const Options kSendOptions{"--retries", "--retry-pause"};

// Built on the first call and unchanged after, so references and iterators into it stay valid for
// the rest of the run. The map sorts by name, which makes the order of the general help
// alphabetical whatever the order of the rows. An option named in a row also needs an entry in
// kOptionRules, or RuleOf will not find it.
const std::map<std::string, CommandSpec>& Commands() {
    static const std::map<std::string, CommandSpec> table{
        {"info",
         {0,
          0,
          {"--json"},
          "telvara info [--json]\n  Manufacturer, model, revision, serial number "
          "and own number, one per line;\n  the number is -- when the SIM holds "
          "none. A query that fails is named on stderr\n  and makes the exit "
          "status 1; the others are printed all the same. --json: one object."}},
        {"ports",
         {0,
          0,
          {"--json"},
          "telvara ports [--json]\n  The serial ports of this machine, one per line: "
          "device, description,\n  manufacturer, USB vendor id, USB product id, "
          "serial number, and the COMn\n  that opens it (-- for a value not known)."
          " Opens no port. --json: an object\n  for each port, one a line."}},
        {"signal",
         {0,
          0,
          {"--json"},
          "telvara signal [--json]\n  The received signal strength "
          "indication (0 to 31, 99: not known).\n  --json: an object with it and its dBm."}},
        {"list",
         {0,
          0,
          {"--text", "--hex", "--pdu", "--storage", "--json"},
          "telvara list [--text | --hex] [--storage SM|ME|MT|SR] [--json]\n  Every stored "
          "message, one "
          "per line: index, read or unread, number, time stamp, text;\n  done at the "
          "modem's OK (or after 2 s without a new message from a modem that never\n"
          "  says OK). Read in PDU mode: texts exact in any alphabet, the parts of a long\n"
          "  message joined (the index field names each part's index, - for a missing\n"
          "  one), status reports as such. --text: the text-mode dialogue instead, with the\n"
          "  modem's own conversion to code page 437. --hex: text mode, the texts as hex\n"
          "  digits. --pdu: the default, still taken. A full storage\n"
          "  for new messages is told on stderr. --storage: the storage to list (SM the SIM,\n"
          "  ME the modem's own, MT both, SR status reports; telvara storage shows them);\n"
          "  the modem's own choice stands again after. --json: an object for each message\n"
          "  or report, one a line (tools/README.md and telvara(1) name the fields)."}},
        {"pin",
         {0,
          0,
          {"--enter", "--json"},
          "telvara pin [--json]\n  What the SIM waits for (AT+CPIN?): READY, SIM PIN, SIM "
          "PUK, ..."
          "\ntelvara pin --enter\n  Reads the PIN from standard input (not echoed) and "
          "gives it to the SIM;\n  a SIM blocks after three wrong PINs."}},
        {"read",
         {1,
          1,
          {"--text", "--hex", "--pdu", "--storage", "--json", "--part"},
          "telvara read INDEX [--text | --hex] [--part] [--storage SM|ME|MT|SR] [--json]\n"
          "  One stored message: index, read or unread, number, time stamp, text,\n  read in "
          "PDU mode as list reads: for a part of a long message the whole message,\n  its other "
          "parts read from the storage (one not there is marked). --part: the\n  entry at INDEX "
          "alone. --text: the text-mode dialogue; --hex: text mode,\n  the text as hex "
          "digits.\n  --storage: the "
          "storage to read from, as for list. --json: as for list."}},
        {"delete",
         {1,
          1,
          {"--storage", "--part"},
          "telvara delete INDEX [--part] [--storage SM|ME|MT|SR]\n  Deletes the stored message, "
          "every part of a long one, and prints the indexes\n  that went. --part: the entry at "
          "INDEX alone. --storage: in that storage, as\n  for list."}},
        {"storage",
         {0,
          0,
          {"--json"},
          "telvara storage [--json]\n  Each message storage the modem has, one per line: name, "
          "messages stored,\n  messages it holds, and what it is used for now (read: "
          "listed, read and\n  deleted; write: sent from; receive: new messages go there; "
          "-- for none).\n  SM is the SIM, ME the modem's own memory, MT both, SR status "
          "reports. --json: an object for each, one a line."}},
        {"send",
         {2,
          2,
          {"--retries", "--retry-pause", "--dry-run", "--report", "--json", "--queue"},
          "telvara send NUMBER TEXT [--report] [--retries N] [--retry-pause SECONDS]\n"
          "             [--dry-run] [--json] [--queue]\n  Sends "
          "TEXT to NUMBER (digits, optionally \"+\" first, with blanks, dashes,\n  dots and "
          "brackets as people write it): as one text-mode\n  message when "
          "it fits one in the GSM alphabet and code page 437, else in\n  PDU mode, in GSM "
          "7-bit or UCS2 and cut into parts when long; prints each\n  part's reference.\n"
          "  --dry-run: prints the mode, the alphabet, the number of parts and each\n  part's "
          "PDU (its AT+CMGS length, its hex), without a port.\n"
          "  --retries: try again up to N times (0 to 10, default 0) when the modem refused\n"
          "  the message with a cause that passes (network timeout, SIM busy, +CMS ERROR:\n"
          "  500) before it gave a reference; never once it gave one. Each try is told on\n"
          "  stderr. --retry-pause: seconds before the first try again (default 5), doubling\n"
          "  after each try up to 300.\n"
          "  --report: asks the network for a status report of each part (TP-SRR; in text\n"
          "  mode through AT+CSMP) and the modem to pass it on (AT+CNMI); telvara watch\n"
          "  shows it, matched to this send by reference and recipient. --json: one object\n"
          "  with the reference of each part.\n"
          "  --queue: opens no port; puts the message into the store (--store) for a\n"
          "  telvara serve to send, and prints its outbox id; with --port only the gateway\n"
          "  of that modem sends it. While a telvara serve holds the port, a send without\n"
          "  --queue goes through it and waits for the outcome."}},
        {"serve",
         {0,
          0,
          {"--json", "--parts-wait", "--exec-timeout", "--exec-reports", "--retries",
           "--retry-pause", "--keep-alive", "--log-level", "--config", "--config-if-present",
           "--pin-file", "--allow",
           "--deny", "--exec"},
          "telvara serve [--json] [--parts-wait SECONDS] [--retries N]\n"
          "              [--retry-pause SECONDS] [--exec-timeout SECONDS] [--exec-reports]\n"
          "              [--keep-alive SECONDS] [--log-level LEVEL] [--config FILE]\n"
          "              [--pin-file FILE] [--allow PREFIXES] [--deny PREFIXES]\n"
          "              [--exec -- PROGRAM [ARGS]]\n"
          "  The gateway: holds the modem until SIGTERM or SIGINT, receives and sends at\n"
          "  once, and keeps every message in the store (--store). Each message received\n"
          "  (a long one joined) is committed to the store, handed to PROGRAM as watch\n"
          "  --exec hands it, and then deleted from the modem; what was stored before comes\n"
          "  first. Each message queued (telvara send --queue) is marked sending before it\n"
          "  goes, and sent, failed or, after a crash while sending, unknown (telvara\n"
          "  outbox --retry ID). --retries, --retry-pause: as for send (default 2 and 5),\n"
          "  but a message refused for now goes back to the queue with the time of its\n"
          "  next try, and others go meanwhile.\n"
          "  Its log on stderr: a line per event with the time, the level and the outbox\n"
          "  or inbox id; under systemd the journal's priority instead of the time.\n"
          "  --log-level: error, warning, info (default) or debug.\n"
          "  --config FILE: settings as key = value lines (telvara(1) names the keys); the\n"
          "  options win over it; SIGHUP reads it again and serve goes on. Given more than\n"
          "  once, and with --config-if-present FILE (read when it is there), a later file\n"
          "  wins key by key.\n"
          "  --pin-file FILE: the SIM's PIN (a file of 0600, or a systemd credential),\n"
          "  entered when the SIM asks for it and never again after a wrong one.\n"
          "  --allow, --deny PREFIXES: the numbers sent to must begin with one of the\n"
          "  prefixes (apart by commas) of --allow, and none of --deny; others fail.\n"
          "  --json, --parts-wait, --exec-timeout, --exec-reports, --keep-alive: as for\n"
          "  watch."}},
        {"mqtt",
         {0,
          0,
          {"--broker", "--prefix", "--ca", "--password-file", "--client-id", "--discovery",
           "--discovery-prefix", "--notify"},
          "telvara mqtt --broker mqtt://HOST[:PORT]|mqtts://HOST[:PORT] [--prefix PREFIX]\n"
          "             [--ca FILE] [--password-file FILE] [--client-id ID]\n"
          "             [--discovery] [--discovery-prefix PREFIX] [--notify NUMBER]...\n"
          "  The gateway on an MQTT broker, until SIGTERM or SIGINT: each event of the store\n"
          "  (message.received, message.sent, ...) is published with QoS 1 to\n"
          "  PREFIX/MODEM/EVENT (PREFIX: telvara) and counts as published once the broker\n"
          "  took it; a JSON {\"to\",\"text\",\"id\"} on PREFIX/send or PREFIX/MODEM/send is\n"
          "  queued once for its id, its outcome told on PREFIX/send/result. PREFIX/status\n"
          "  is online, or offline as the last will; PREFIX/MODEM/state (retained) holds\n"
          "  the gateway's state. --ca: the authority of an mqtts broker (default: the\n"
          "  system's). --password-file: a private file (0600) of the user name and, on\n"
          "  its second line, the password (default: the systemd credential mqtt).\n"
          "  --discovery: Home Assistant's discovery under --discovery-prefix (default\n"
          "  homeassistant), with a notify entity for each --notify NUMBER."}},
        {"outbox",
         {0,
          1,
          {"--json", "--retry", "--cancel", "--state", "--limit"},
          "telvara outbox [ID] [--state STATE] [--limit N] [--json]\n  The messages to send of "
          "the store, one per line: id, state (with its delivery\n  once a report came: sent, "
          "delivered; sent, failed: not obtainable; sent,\n  pending), recipient, references, "
          "modem, text, error, queued at, finished at\n  (-- for none). A message queued for a "
          "modem that no serve has held for a\n  minute says \"waiting for a gateway on MODEM\"."
          " ID: that message alone. --state:\n  those in STATE (queued, sending, sent, failed, "
          "unknown, cancelled). --limit:\n  the last N. --json: an object for each."
          "\ntelvara outbox --retry ID\n  Queues a message that is unknown or failed again."
          "\ntelvara outbox --cancel ID\n  Takes back a message that no gateway has taken yet "
          "(cancelled)."}},
        {"inbox",
         {0,
          0,
          {"--json", "--limit"},
          "telvara inbox [--limit N] [--json]\n  The messages received in the store, one per "
          "line: id, sender, time,\n  parts, modem, text, received at. --limit: the last N. "
          "--json: an object for each."}},
        {"reports",
         {0,
          0,
          {"--json", "--limit"},
          "telvara reports [--limit N] [--json]\n  The status reports in the store, one per line: "
          "id, message id (-- when\n  not matched), modem, reference, recipient, status, TP-Status, "
          "discharge time,\n  received at. --limit: the last N. --json: an object for each."}},
        {"http",
         {0,
          0,
          {"--listen", "--tls-cert", "--tls-key"},
          "telvara http [--listen ADDR:PORT] [--tls-cert FILE --tls-key FILE]\n  The HTTP API on "
          "the store (--store), for applications, until SIGTERM or\n  SIGINT: send, ask and "
          "receive, and webhooks signed and tried again until\n  taken (tools/README.md names every "
          "route). Listens on 127.0.0.1:8725 unless\n  --listen says; an address other than "
          "loopback without TLS is warned of.\n  --tls-cert, --tls-key: HTTPS with a PEM "
          "certificate and key. Every route but\n  /v1/health needs Authorization: Bearer KEY: "
          "it does not start without a key."}},
        {"http-key",
         {1,
          2,
          {},
          "telvara http-key add NAME\n  Makes a key for the HTTP API and prints it, this once: the "
          "store keeps only\n  its hash.\ntelvara http-key list\n  The keys' names and when each "
          "was made.\ntelvara http-key remove NAME\n  Removes a key: requests with it are refused "
          "from then on."}},
        {"status",
         {0,
          0,
          {"--json"},
          "telvara status [--json]\n  Every gateway on the store (--store), one per line: modem, "
          "state (serving,\n  silent: it said so long ago, stopped), last heartbeat, signal "
          "(0 to 31, 99),\n  network registration, storage used/total, queued, sent and "
          "received today,\n  manufacturer and model, last error; -- for what is not known. "
          "serve asks the\n  signal and the registration once a minute. --json: an object "
          "for each."}},
        {"send-hex7",
         {2, 2, kSendOptions,
          "telvara send-hex7 NUMBER HEX [--retries N] [--retry-pause SECONDS]\n  Sends a text "
          "given as hex digits of the GSM 7-bit alphabet (at most 160 septets);\n  --retries "
          "and --retry-pause as for send."}},
        {"send-pdu",
         {2, 2, kSendOptions,
          "telvara send-pdu NUMBER HEX [--retries N] [--retry-pause SECONDS]\n  Sends HEX (at "
          "most 140 octets) as 8-bit data in PDU mode to a ten-digit\n  NUMBER; --retries and "
          "--retry-pause as for send."}},
        {"smsc",
         {1,
          1,
          {"--set"},
          "telvara smsc\n  The number of the service centre that messages go through (-- "
          "when none is\n  set: the modem then refuses every send).\ntelvara smsc --set "
          "NUMBER\n  Sets it: \"+\" and the digits, or the digits of a national number."}},
        {"clock",
         {0,
          1,
          {"--set"},
          "telvara clock\n  The modem's clock.\ntelvara clock --set "
          "[yy/MM/dd,hh:mm:ss]\n  Sets it, from the computer's clock "
          "when no time is given."}},
        {"ussd",
         {1,
          1,
          {},
          "telvara ussd CODE\n  Sends a USSD code of digits, * and # (such as *100# for the "
          "balance of a\n  prepaid SIM) and prints the network's answer, which it waits "
          "for 60 s, or as\n  long as telvara --timeout SECONDS ussd CODE says. A network "
          "that asks for a\n  reply gets none: the session is ended."}},
        {"watch",
         {0,
          0,
          {"--text", "--pdu", "--storage", "--json", "--parts-wait", "--catch-up",
           "--exec-timeout", "--delete-after", "--exec-reports", "--exit-on-loss",
           "--keep-alive", "--exec"},
          "telvara watch [--text] [--storage SM|ME|MT|SR] [--json] [--parts-wait SECONDS]\n"
          "              [--catch-up] [--exec-timeout SECONDS] [--delete-after]\n"
          "              [--exec-reports] [--exit-on-loss] [--keep-alive SECONDS]\n"
          "              [--exec -- PROGRAM [ARGS]]\n"
          "  Prints each new message as it arrives, and each status report, until\n"
          "  interrupted (Ctrl-C); a full storage for new messages is told on stderr.\n"
          "  A modem that goes away (or lets three commands in a row pass without a word)\n"
          "  is told on stderr and opened again every 2 s; once back, what came meanwhile\n"
          "  is caught up as with --catch-up. --exit-on-loss: exit 1 instead. After\n"
          "  --keep-alive seconds without a word (default 15) it asks AT, so that a modem\n"
          "  that stopped answering is found.\n"
          "  Read in PDU mode: a long message once its last part is in, or, with parts\n"
          "  missing, --parts-wait seconds (default 60) after its latest part, naming the\n"
          "  missing ones. --text: the text-mode dialogue instead, each part on its own\n"
          "  (not with --exec). --storage: new messages are stored there and read from there.\n"
          "  --json: an object for each message or report, one a line. --catch-up: the\n"
          "  unread messages stored before watch began come first, oldest first (with\n"
          "  --delete-after every received one still stored).\n"
          "  --exec -- PROGRAM [ARGS]: runs PROGRAM once for each message (reading in PDU\n"
          "  mode), without a shell: the text on its standard input, TELVARA_FROM,\n"
          "  TELVARA_TIME, TELVARA_INDEXES, TELVARA_PARTS, TELVARA_MISSING and\n"
          "  TELVARA_STATUS in its environment, its output on stderr. It must be the last\n"
          "  option. A program that fails or runs longer than --exec-timeout seconds\n"
          "  (default 30; then it is ended) is told on stderr and watching goes on.\n"
          "  --delete-after: a message's stored parts are deleted once its program exited\n"
          "  0, never else. --exec-reports: PROGRAM runs for status reports too."}},
        {"at",
         {1,
          2,
          {},
          "telvara at COMMAND [LINES]\n  Runs one command transaction: "
          "COMMAND (e.g. AT+CSQ) and prints its information\n  lines, up to the final result; "
          "with LINES, only that many are taken."}},
    };
    return table;
}

// Takes "COM3" and "3" alike as 3. The prefix is matched in capitals: "com3" keeps its letters and
// fails as a number.
std::optional<int> PortNumber(const std::string& text) {
    const std::string digits = text.starts_with("COM") ? text.substr(3) : text;
    int port = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // from_chars stops at the first character that is no digit, so the end must be compared as
    // well, or "3a" would pass as 3. An empty text and a number too large for int come back in ec;
    // "-3" parses and falls to the range test.
    if (ec != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 32767)
        return std::nullopt;
    return port;
}

bool SetPort(CliRequest& request, const std::string& value) {
    // A number is tried first, so "3" is port 3 and not a device of that name. What is no port
    // number goes on to the test for a device name, where "COMX" is refused and "/dev/ttyUSB0" is
    // kept.
    if (const auto port = PortNumber(value)) {
        request.port = *port;
        return true;
    }
    // A name with a slash is a path, however it begins (COMS/modem, dup/a).
    if (value.empty() || (value.starts_with("COM") && value.find('/') == std::string::npos))
        return false;
    // Stored as given: whether such a device exists is not looked at here.
    request.device = value;
    return true;
}

// A finite number of seconds above 0, up to an hour ("nan" and "inf" parse, and are refused).
bool SetTimeout(CliRequest& request, const std::string& value) {
    double seconds = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // The test for finiteness is needed for NaN, which compares false with both limits and would
    // slip through them. The comparison of end refuses a unit behind the number: "2.5" is taken
    // and "5s" is not.
    if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(seconds) ||
        seconds <= 0 || seconds > kMostTimeoutSeconds)
        return false;
    request.timeout = seconds;
    return true;
}

// The three fields of the result are the request, a text to print and the error. Each return in
// the parser fills one of them, and this is the way to fill the last.
CliParse UsageError(const std::string& error) {
    return {std::nullopt, {}, error};
}

bool SetStorage(CliRequest& request, const std::string& value) {
    // Works on a copy, so that "sm" is checked and stored as "SM" while the caller's error message
    // can still quote the word as typed.
    std::string name = value;
    // The lambda takes unsigned char because toupper is undefined for negative values other than
    // EOF, which a plain char from 0x80 up can be.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (!IsStorageName(name))
        return false;
    request.storage = name;
    return true;
}

bool SetRetries(CliRequest& request, const std::string& value) {
    int retries = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), retries);
    // Zero is a valid count and means a single try. A minus sign parses, so the lower bound is
    // what refuses "-1"; a number beyond int is reported through ec.
    if (ec != std::errc() || end != value.data() + value.size() || retries < 0 ||
        retries > kMostRetries)
        return false;
    request.retries = retries;
    return true;
}

// Seconds as --timeout takes them, into `seconds`.
bool SetSeconds(double& seconds, const std::string& value) {
    // A scratch request lets SetTimeout do the parsing and the range test without touching the
    // real request's timeout. The target keeps its old value when the text is refused.
    CliRequest parsed;
    if (!SetTimeout(parsed, value))
        return false;
    seconds = *parsed.timeout;
    return true;
}

// Takes whole numbers from 1 up, as wide as long long. Whether the store has a message of that id
// is not asked here, so an unknown id still parses.
bool SetRetryId(CliRequest& request, const std::string& value) {
    long long id = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), id);
    if (ec != std::errc() || end != value.data() + value.size() || id < 1)
        return false;
    request.retryId = id;
    return true;
}

bool SetCancelId(CliRequest& request, const std::string& value) {
    // The id is parsed into a scratch request and moved across, so that --cancel leaves the real
    // retryId unset; otherwise one option would look like both.
    CliRequest parsed;
    if (!SetRetryId(parsed, value))
        return false;
    request.cancelId = parsed.retryId;
    return true;
}

bool SetState(CliRequest& request, const std::string& value) {
    // The states are matched exactly, in lower case: "sent" passes and "Sent" does not. The usage
    // text of outbox lists the same six names, so a new state belongs in both places.
    static const std::vector<std::string> kStates{"queued", "sending", "sent",
                                                  "failed", "unknown", "cancelled"};
    if (std::find(kStates.begin(), kStates.end(), value) == kStates.end())
        return false;
    request.state = value;
    return true;
}

bool SetLimit(CliRequest& request, const std::string& value) {
    int limit = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), limit);
    // At least 1, with no upper limit but that of int. Zero is refused, so it cannot be used to
    // ask for no limit: the option is left out for that.
    if (ec != std::errc() || end != value.data() + value.size() || limit < 1)
        return false;
    request.limit = limit;
    return true;
}

// Stores first and judges after. A refused value may thus stand in the field, which does no harm
// because ParseCommand returns an error without the request. Refusing the empty text catches a
// quoted shell variable that is not set.
bool SetText(std::string& field, const std::string& value) {
    field = value;
    return !value.empty();
}

// Tests for an empty value and nothing more; the form ADDR:PORT is not examined here.
bool SetListen(CliRequest& request, const std::string& value) {
    return SetText(request.listen, value);
}

// Keeps the path alone. That --tls-cert and --tls-key belong together is not tested in
// ParseCommand either.
bool SetTlsCert(CliRequest& request, const std::string& value) {
    return SetText(request.tlsCert, value);
}

bool SetTlsKey(CliRequest& request, const std::string& value) {
    return SetText(request.tlsKey, value);
}

// The bounds of --timeout apply: a pause of 0 is refused, 0.5 is taken, and 3600 is the longest.
// The three setters after the next few lines work the same way on their own fields.
bool SetRetryPause(CliRequest& request, const std::string& value) {
    return SetSeconds(request.retryPause, value);
}

bool SetPartsWait(CliRequest& request, const std::string& value) {
    return SetSeconds(request.partsWait, value);
}

bool SetExecTimeout(CliRequest& request, const std::string& value) {
    return SetSeconds(request.execTimeout, value);
}

// Because 0 is refused as well, the option can change the interval but cannot switch the question
// off.
bool SetKeepAlive(CliRequest& request, const std::string& value) {
    return SetSeconds(request.keepAlive, value);
}

// Replaces the path that an earlier --config or --config-if-present left in the field.
bool SetConfigFile(CliRequest& request, const std::string& value) {
    request.configFile = value;
    return !value.empty();
}

// Read as --config is, when there is a file at its path (serve_config.h).
bool SetConfigIfPresent(CliRequest& request, const std::string& value) {
    // Gives way to a path already there: after "--config a --config-if-present b" the field holds
    // a. The empty value is still refused in that case, since the return looks at the value and
    // not at the field.
    if (request.configFile.empty())
        request.configFile = value;
    return !value.empty();
}

// The request carries the path, not the PIN; reading the file is left to whoever uses the request.
bool SetPinFile(CliRequest& request, const std::string& value) {
    request.pinFile = value;
    return !value.empty();
}

// Prefixes of numbers, apart by commas or blanks: "+44,+1555".
bool SetPrefixes(std::vector<std::string>& prefixes, const std::string& value) {
    // Starts from an empty list, so a second --allow or --deny replaces the first instead of
    // adding to it.
    prefixes.clear();
    std::string prefix;
    // The comma put at the end makes the last prefix close like the others: "+44,+1555" stores
    // "+44" at its own comma and "+1555" at the added one. The joined string is a temporary that
    // lives until the loop is over.
    for (const char c : value + ",") {
        if (c == ',' || c == ' ') {
            // A comma followed by a blank closes an empty prefix, which is passed over. This
            // matters because every number begins with the empty text, so an empty entry would
            // match them all.
            if (!prefix.empty())
                prefixes.push_back(prefix);
            prefix.clear();
        } else if ((c >= '0' && c <= '9') || (c == '+' && prefix.empty())) {
            // A plus sign is taken as the first character of a prefix and nowhere else: "4+4" is
            // refused as a whole.
            prefix += c;
        } else {
            return false;
        }
    }
    // A value of separators alone, such as ",", names no prefix and counts as bad.
    return !prefixes.empty();
}

// The allowed and the denied prefixes are kept in separate lists and not compared with each other
// here, so one prefix may stand in both.
bool SetAllow(CliRequest& request, const std::string& value) {
    return SetPrefixes(request.allow, value);
}

bool SetDeny(CliRequest& request, const std::string& value) {
    return SetPrefixes(request.deny, value);
}

bool SetLogLevel(CliRequest& request, const std::string& value) {
    // LogLevelNamed serves as a test of the name; what the request keeps is the text, not the
    // level found.
    if (!LogLevelNamed(value))
        return false;
    request.logLevel = value;
    return true;
}

// An assignment yields the string assigned to, so the test for emptiness sees the new value. The
// scheme and host are not examined. An empty broker is also how ParseCommand tells that mqtt was
// started without --broker.
bool SetBroker(CliRequest& request, const std::string& value) {
    return !(request.broker = value).empty();
}

// This and the setters of the same shape below refuse an empty value and take any other text as it
// stands.
bool SetPrefix(CliRequest& request, const std::string& value) {
    return !(request.prefix = value).empty();
}

bool SetCa(CliRequest& request, const std::string& value) {
    return !(request.ca = value).empty();
}

bool SetPasswordFile(CliRequest& request, const std::string& value) {
    return !(request.passwordFile = value).empty();
}

bool SetClientId(CliRequest& request, const std::string& value) {
    return !(request.clientId = value).empty();
}

bool SetDiscoveryPrefix(CliRequest& request, const std::string& value) {
    return !(request.discoveryPrefix = value).empty();
}

// Adds to the list where the other setters replace, which is what lets --notify be repeated; the
// numbers keep the order of the command line. They are not checked for digits.
bool AddNotify(CliRequest& request, const std::string& value) {
    request.notify.push_back(value);
    return !value.empty();
}

// Ties an option to the function that checks and stores its value. A plain function pointer is
// enough because the setters need no state beyond the request. An entry with null needs a switch
// of the same name in SetFlag, except --exec, which ParseCommand handles itself.
struct OptionRule {
    std::string_view name;
    bool (*apply)(CliRequest&, const std::string& value);  // null: a flag without a value
};

// Every option of a command, once; a command names those it takes.
constexpr OptionRule kOptionRules[] = {
    {"--hex", nullptr},
    {"--set", nullptr},
    {"--pdu", nullptr},
    {"--text", nullptr},
    {"--dry-run", nullptr},
    {"--enter", nullptr},
    {"--part", nullptr},
    {"--storage", SetStorage},
    {"--retries", SetRetries},
    {"--retry-pause", SetRetryPause},
    {"--json", nullptr},
    {"--report", nullptr},
    {"--catch-up", nullptr},
    {"--delete-after", nullptr},
    {"--exec-reports", nullptr},
    {"--exit-on-loss", nullptr},
    {"--parts-wait", SetPartsWait},
    {"--exec-timeout", SetExecTimeout},
    {"--keep-alive", SetKeepAlive},
    {"--log-level", SetLogLevel},
    {"--config", SetConfigFile},
    {"--config-if-present", SetConfigIfPresent},
    {"--pin-file", SetPinFile},
    {"--allow", SetAllow},
    {"--deny", SetDeny},
    {"--exec", nullptr},
    {"--queue", nullptr},
    {"--retry", SetRetryId},
    {"--cancel", SetCancelId},
    {"--state", SetState},
    {"--limit", SetLimit},
    {"--listen", SetListen},
    {"--tls-cert", SetTlsCert},
    {"--tls-key", SetTlsKey},
    {"--broker", SetBroker},
    {"--prefix", SetPrefix},
    {"--ca", SetCa},
    {"--password-file", SetPasswordFile},
    {"--client-id", SetClientId},
    {"--discovery", nullptr},
    {"--discovery-prefix", SetDiscoveryPrefix},
    {"--notify", AddNotify},
};

// Finds the rule of an option that this command takes. Null covers both an option of other
// commands and a word that is no option at all; the caller tells them apart by the dashes.
// ParseCommand also calls it with fixed names, to ask whether a command knows --set or --pdu.
const OptionRule* RuleOf(const CommandSpec& spec, std::string_view name) {
    // The command's own list is asked first: "info --retries" gives null although a rule for
    // --retries exists. Names must match whole, so "--retries=3" is not found either.
    if (std::find(spec.options.begin(), spec.options.end(), name) == spec.options.end())
        return nullptr;
    for (const auto& rule : kOptionRules)
        if (rule.name == name)
            return &rule;
    // Reached when a row names an option that has no rule; the user then sees it reported as
    // unknown.
    return nullptr;
}

void SetFlag(CliRequest& request, std::string_view name) {
    // Pointers to members let one line set whichever switch the name stands for. The keys are
    // views of string literals, which last as long as the program.
    static const std::map<std::string_view, bool CliRequest::*> switches{
        {"--hex", &CliRequest::hex},
        {"--set", &CliRequest::set},
        {"--pdu", &CliRequest::pdu},
        {"--text", &CliRequest::text},
        {"--dry-run", &CliRequest::dryRun},
        {"--enter", &CliRequest::enter},
        {"--part", &CliRequest::part},
        {"--json", &CliRequest::json},
        {"--report", &CliRequest::report},
        {"--catch-up", &CliRequest::catchUp},
        {"--delete-after", &CliRequest::deleteAfter},
        {"--exec-reports", &CliRequest::execReports},
        {"--exit-on-loss", &CliRequest::exitOnLoss},
        {"--queue", &CliRequest::queue},
        {"--discovery", &CliRequest::discovery}};
    // at throws when the name is missing, so a flag added to kOptionRules without a line above
    // ends in an exception as soon as it is used.
    request.*switches.at(name) = true;
}

// The command's own arguments, its options and --help among them.
CliParse ParseCommand(CliRequest request, const std::vector<std::string>& args, std::size_t i) {
    // The request arrives by value, with the general options and the command's name already in it,
    // and i is the index of the word behind that name. Command names are matched exactly, capitals
    // included.
    const auto entry = Commands().find(request.command);
    if (entry == Commands().end())
        return UsageError("unknown command \"" + request.command + "\"");
    const CommandSpec& spec = entry->second;
    // Remembered apart from the number, because the number alone cannot show whether it was asked
    // for: "serve --retries 0" has to stay at 0 and not become 2.
    bool retriesGiven = false;
    for (; i < args.size(); ++i) {
        // Help is answered inside the loop, before the arguments are counted, so "telvara send
        // --help" works without NUMBER and TEXT. A mistake in an earlier word is reported first.
        if (args[i] == "--help" || args[i] == "-h")
            return {std::nullopt, spec.usage, {}};
        const OptionRule* rule = RuleOf(spec, args[i]);
        // Must come before the branch for flags: --exec has a null setter too, and SetFlag has no
        // entry for it.
        if (rule && rule->name == "--exec") {
            // The rest is the program and its arguments, as they stand.
            const std::size_t first = i + 1 < args.size() && args[i + 1] == "--" ? i + 2 : i + 1;
            // For "--exec -- prog a" the copy starts two words on and gives prog and a; without
            // the "--" it starts one word on. When nothing follows, first equals the number of
            // words and the range is empty, which the next test reports.
            request.exec.assign(args.begin() + static_cast<std::ptrdiff_t>(first), args.end());
            if (request.exec.empty())
                return UsageError("--exec needs a PROGRAM: --exec -- PROGRAM [ARGS]");
            // Ends the reading of options, so a --help or --json behind the program's name belongs
            // to the program. The checks below still run.
            break;
        } else if (rule && !rule->apply) {
            SetFlag(request, rule->name);
        } else if (rule) {
            // Tests that there is a next word, not what it looks like: in "--retries --json" the
            // second word is taken as the value and refused as a bad number.
            if (i + 1 >= args.size())
                return UsageError(args[i] + " needs a value");
            // Values are checked as they are met, so the first bad one is what the user hears of.
            if (!rule->apply(request, args[i + 1]))
                return UsageError("bad value for " + args[i] + ": " + args[i + 1]);
            retriesGiven = retriesGiven || rule->name == "--retries";
            // Steps over the value; the loop's own increment then goes to the next word.
            ++i;
        } else if (args[i].starts_with("--")) {
            // Two dashes in front are enough to land here, so a TEXT that begins with them is
            // refused too.
            return UsageError("unknown option " + args[i] + " for " + request.command);
        } else {
            // Words with a single dash, such as "-5", count as arguments, unlike before the
            // command, where they are unknown options. Arguments and options may be mixed: the
            // order among the arguments is what is kept.
            request.args.push_back(args[i]);
        }
    }
    // A command that takes --set takes its arguments only with it.
    const bool setsOnly = RuleOf(spec, "--set") && !request.set;
    // The row's numbers hold once --set is given. A plain "telvara smsc" must have 0 arguments
    // although its row says 1 and 1; "telvara clock --set" may have 0 or 1.
    const std::size_t least = setsOnly ? 0 : spec.leastArgs;
    const std::size_t most = setsOnly ? 0 : spec.mostArgs;
    // Counted after the loop, since options may follow the arguments. The message carries the full
    // usage text of the command.
    if (request.args.size() < least || request.args.size() > most)
        return UsageError("wrong number of arguments\n" + std::string(spec.usage));
    // At this point pdu still means that the flag was typed; the default for it is filled in
    // further down.
    if (request.hex && request.pdu)
        return UsageError("--hex and --pdu do not go together");
    if (request.text && request.pdu)
        return UsageError("--text and --pdu do not go together");
    // A program is handed messages that were read in PDU mode, so the text-mode dialogue cannot
    // feed it.
    if (request.text && !request.exec.empty())
        return UsageError("--exec reads in PDU mode, not with --text");
    // Exact by default: --hex is a text-mode reading.
    if (RuleOf(spec, "--pdu") && !request.text && !request.hex)
        request.pdu = true;
    if (request.json && request.dryRun)
        return UsageError("--dry-run prints lines only, not --json");
    // One leaves the message in the store to be sent, the other just shows what would be sent, so
    // together they have no clear meaning.
    if (request.queue && request.dryRun)
        return UsageError("--queue and --dry-run do not go together");
    // Tested here because --broker may stand anywhere behind the command; "mqtt --help" has
    // returned before this.
    if (request.command == "mqtt" && request.broker.empty())
        return UsageError("mqtt needs --broker mqtt://HOST[:PORT] or mqtts://HOST[:PORT]");
    // A gateway runs unattended: a temporary refusal is tried again unless told otherwise.
    if (request.command == "serve" && !retriesGiven)
        request.retries = kServeRetries;
    // Both switches say what happens around the program's run, so they mean nothing without one.
    // With both given, the message names --delete-after alone.
    if (request.exec.empty() && (request.deleteAfter || request.execReports))
        return UsageError(std::string(request.deleteAfter ? "--delete-after" : "--exec-reports") +
                          " goes with --exec -- PROGRAM");
    return {request, {}, {}};
}

}  // namespace

CliParse ParseCliArguments(const std::vector<std::string>& args) {
    // Holds the defaults until an option or an argument replaces them. The words are expected
    // without the program's name: the first is already read as an option or a command.
    CliRequest request;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Met before the command, help means the general text; behind the command, ParseCommand
        // answers with that command's own. Options to the left have been checked by then, so
        // "--timeout x --help" is an error.
        if (arg == "--help" || arg == "-h")
            return {std::nullopt, GeneralUsage(), {}};
        if (arg == "--version")
            return {std::nullopt, std::string("telvara ") + TelvaraVersion(), {}};
        // These four are known in front of the command and nowhere else: "telvara info --port 3"
        // ends as an unknown option for info.
        if (arg == "--port" || arg == "--timeout" || arg == "--trace" || arg == "--store") {
            if (i + 1 >= args.size())
                return UsageError(arg + " needs a value");
            // Moves i on to the value. The reference arg is bound to the word itself, not to the
            // index, so it still names the option below.
            const std::string& value = args[++i];
            // The last branch stands for --trace, the one name left. portGiven records that a port
            // was named and accepted, which tells it from the default port. Store and trace file
            // are refused when empty and otherwise taken as they stand.
            const bool ok = arg == "--port"      ? (request.portGiven = SetPort(request, value))
                            : arg == "--timeout" ? SetTimeout(request, value)
                            : arg == "--store"   ? !(request.store = value).empty()
                                                 : !(request.traceFile = value).empty();
            if (!ok)
                return UsageError("bad value for " + arg + ": " + value);
        } else if (arg.starts_with("-")) {
            // One dash is enough here, because no argument can come before the command.
            return UsageError("unknown option " + arg);
        } else {
            request.command = arg;
            // Hands over the rest of the line for good: the loop does not resume, and the result
            // of ParseCommand is the result of the whole parse.
            return ParseCommand(request, args, i + 1);
        }
    }
    // Reached by an empty line and by one of general options alone, such as "--port 3".
    return UsageError("no command given");
}

std::string CommandUsage(const std::string& command) {
    const auto entry = Commands().find(command);
    // An unknown name gives an empty text instead of an error, so the caller has to test for it.
    return entry == Commands().end() ? std::string() : entry->second.usage;
}

std::string GeneralUsage() {
    // Head, one synopsis for each command and a closing part are joined anew at each call. The
    // limits and defaults written in the text are literals and do not follow the constants above.
    std::string usage =
        "Usage: telvara [--port COMn|n|DEVICE] [--timeout SECONDS] [--trace FILE] [--store URL]\n"
        "               COMMAND [ARGS]\n"
        "       telvara --version\n\n"
        "Works a GSM modem on a serial port through the Telvara driver.\n"
        "  --port      COMn or n (COMn opens $TELVARA_COMn, else /dev/ttyS<n-1>), or a device\n"
        "              path such as /dev/ttyUSB0 (default: COM1); telvara ports lists them\n"
        "  --timeout   how long each step may wait for the modem, more than 0 and at most\n"
        "              3600 (default: 10 s for commands, 60 s for the network's report of a\n"
        "              sent message)\n"
        "  --trace     append the dialogue with the modem to FILE, one line per piece:\n"
        "              seconds since start, > written or < read, then the bytes with \\r, \\n,\n"
        "              \\\\ and \\xhh for the other control and 8-bit bytes (default: the file\n"
        "              that $TELVARA_TRACE names, which every program of the suite traces to)\n"
        "  --store     the store of serve, http, http-key, send --queue, outbox, inbox and\n"
        "              reports: an SQLite file, or a PostgreSQL database as a connection URI,\n"
        "              postgresql://... (default: $TELVARA_STORE, else\n"
        "              $XDG_STATE_HOME/telvara/messages.sqlite)\n\n"
        "Commands (telvara COMMAND --help tells more):\n";
    // Taken from the table, so a new row shows up here by itself, in the order of the names.
    for (const auto& [name, entry] : Commands()) {
        const std::string first = entry.usage;
        // Cuts at the first line end. For send that leaves out the second line of its synopsis
        // with --dry-run, and a second form such as "telvara pin --enter" appears in the command's
        // own help alone. A text without a line end would be printed whole, as find then gives
        // npos.
        usage += "  " + first.substr(0, first.find('\n')) + "\n";
    }
    return usage +
           "\nOutput: one line per item, fields apart by tabs; tabs, line ends and \\ in texts\n"
           "are written \\t, \\n, \\r and \\\\. With --json (info, signal, list, read, send,\n"
           "watch, serve, outbox, inbox, reports, pin, ports, storage): a JSON object per item, one a line, texts in UTF-8.\n"
           "Errors name the device and the reason. An error result of the modem is named\n"
           "with its code and meaning (+CMS ERROR: 330 (SMSC address unknown)), for the\n"
           "common ones with what to do on a line of its own; a modem that said nothing is\n"
           "told as \"no answer\", one that refused in words of its own as \"refused\" and\n"
           "what it said. A port that another program holds is \"in use by another program\".\n"
           "Exit status: 0 done, 1 the modem refused or did not answer in time, or the port\n"
           "did not open or is in use; 2 usage error, found before any port opens.\n";
}

std::chrono::milliseconds Milliseconds(double seconds) {
    // The cast drops the fraction of a millisecond instead of rounding: 2.5 gives 2500 and 1.2346
    // gives 1234. Values that passed SetTimeout reach at most 3,600,000, which fits a long of 32
    // bits; the function itself tests no range.
    return std::chrono::milliseconds(static_cast<long>(seconds * 1000));
}
