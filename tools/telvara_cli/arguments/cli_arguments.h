#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// The command line of telvara: global options, then one command and its arguments.
struct CliRequest {
    int port = 1;
    std::string device;             // a device path given to --port (reached as COM<port>)
    std::optional<double> timeout;  // seconds; empty: the driver's deadlines
    std::string traceFile;          // --trace: where the dialogue is traced
    bool portGiven = false;         // --port was given
    std::string store;              // --store: the gateway's store (else $TELVARA_STORE)
    std::string command;
    std::vector<std::string> args;  // positional arguments of the command
    bool hex = false;               // read --hex, list --hex
    bool set = false;               // clock --set, smsc --set
    std::string storage;            // --storage of list, read, delete, watch: SM, ME, MT, SR
    int retries = 0;                // --retries of the sends
    double retryPause = 5;          // --retry-pause: seconds before the first try again
    // list, read and watch read in PDU mode (exact texts, long messages joined) unless --text
    // (or --hex, which implies it) asks for the text-mode dialogue; --pdu is still taken.
    bool pdu = false;
    bool text = false;
    bool dryRun = false;            // send --dry-run
    bool enter = false;             // pin --enter
    bool part = false;              // read --part, delete --part: the one entry, not its message
    bool json = false;              // --json: JSON objects, one a line
    bool report = false;            // send --report: a status report asked for
    bool queue = false;             // send --queue: into the store, for a gateway to send
    long long retryId = 0;          // outbox --retry ID: an unknown or failed message again
    long long cancelId = 0;         // outbox --cancel ID: a queued message taken back
    std::string state;              // outbox --state: only the messages in this state
    int limit = 0;                  // outbox, inbox, reports --limit: at most this many; 0: all
    // http
    std::string listen;             // --listen ADDR:PORT
    std::string tlsCert;            // --tls-cert FILE
    std::string tlsKey;             // --tls-key FILE
    // watch
    std::vector<std::string> exec;  // --exec -- PROGRAM [ARGS]: run for each message
    double partsWait = 60;          // --parts-wait: seconds a long message waits for its parts
    double execTimeout = 30;        // --exec-timeout: seconds the program may run
    double keepAlive = 15;          // --keep-alive: seconds of quiet before watch or serve asks AT
    bool deleteAfter = false;       // --delete-after: a message deleted once its program exited 0
    bool catchUp = false;           // --catch-up: messages stored before watch began, first
    bool execReports = false;       // --exec-reports: the program runs for status reports too
    bool exitOnLoss = false;        // --exit-on-loss: a modem that went away ends watch
    // serve
    std::string logLevel = "info";  // --log-level: error, warning, info or debug
    std::string configFile;         // --config: the file of settings, read again on SIGHUP
    std::string pinFile;            // --pin-file: the SIM's PIN, entered when the SIM asks
    std::vector<std::string> allow;  // --allow: the numbers sent to begin so (none: any)
    std::vector<std::string> deny;   // --deny: numbers that begin so are not sent to
    std::vector<std::string> commandLine;  // the arguments as given, for SIGHUP
    // mqtt
    std::string broker;                             // --broker mqtt://HOST[:PORT] or mqtts://
    std::string prefix = "telvara";                 // --prefix: the bridge's topics
    std::string ca;                                 // --ca FILE: the authority of mqtts
    std::string passwordFile;                       // --password-file FILE: user, password
    std::string clientId;                           // --client-id (else telvara-HOST-PREFIX)
    bool discovery = false;                         // --discovery: Home Assistant's
    std::string discoveryPrefix = "homeassistant";  // --discovery-prefix
    std::vector<std::string> notify;                // --notify NUMBER, each a notify entity
};

struct CliParse {
    std::optional<CliRequest> request;
    std::string help;   // set when --help was asked for: print it, exit 0
    std::string error;  // set on a usage error: print it and the usage, exit 2
};

CliParse ParseCliArguments(const std::vector<std::string>& args);
std::string GeneralUsage();
// The usage of one command; empty for an unknown one.
std::string CommandUsage(const std::string& command);

// Seconds as the command line gives them (--timeout, --retry-pause, ...), in milliseconds.
std::chrono::milliseconds Milliseconds(double seconds);
