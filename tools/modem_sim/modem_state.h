#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "at_command_line.h"
#include "character_set.h"
#include "modem_clock.h"
#include "phonebook.h"
#include "profile.h"
#include "sim_card.h"
#include "sms/status_report.h"
#include "stored_message.h"

// TS 27.005 3.3.2: the header values of a message sent in text mode.
struct TextModeParameters {
    int firstOctet = 17;           // SMS-SUBMIT with a relative validity period
    std::string validity = "167";  // as the line shows it: a number, or a time in quotes
    int protocol = 0;
    int coding = 0;
};

// What the commands change (TS 27.007 / 27.005 settings), reset by ATZ and AT&F.
struct ModemSettings {
    bool echo = true;
    int cmee = 1;          // 0: plain ERROR, 1: numeric error codes, 2: verbose ones
    bool textMode = true;  // AT+CMGF
    CharacterSet characterSet = CharacterSet::Gsm;
    int indicationMode = 0;  // AT+CNMI <mode>
    int indicationMt = 0;    // AT+CNMI <mt>: 1 announces stored messages with +CMTI
    int broadcastMode = 0;   // AT+CNMI <bm>: taken, though no cell broadcast ever comes
    int reportSetting = 0;   // AT+CNMI <ds>: 1 passes status reports on, 2 stores them
    ModemClock clock;
    int functionality = 1;                  // AT+CFUN: 1 full, 0 minimum, 4 radio off
    int operatorMode = 0;                   // AT+COPS <mode>: 0 automatic, 1 manual, 2 deregistered
    int operatorFormat = 0;                 // AT+COPS <format>: 0 long, 1 short, 2 numeric
    int registrationReports = 0;            // AT+CREG <n>
    int gprsRegistrationReports = 0;        // AT+CGREG <n>
    std::string serviceCentre;              // AT+CSCA; empty when none is known
    bool showTextHeaderValues = false;      // AT+CSDH
    TextModeParameters textModeParameters;  // AT+CSMP
    bool packetAttached = true;             // AT+CGATT
    int callingLineIdentification = 0;      // AT+CLIP <n>
    int cellularResultCodes = 0;            // AT+CRC <mode>
};

// Registered on the home network: the radio is on and nobody asked to deregister.
inline bool Registered(const ModemSettings& settings) {
    return settings.functionality == 1 && settings.operatorMode != 2;
}

// How a command ended: its final result code (V.25ter 5.7), or the "> " prompt of AT+CMGS.
struct Result {
    enum class Kind { Ok, Error, CmeError, CmsError, Prompt };
    Kind kind = Kind::Ok;
    int code = 0;
};

// TS 27.005 3.2.5 and TS 27.007 9.2 error numbers that the simulator gives.
inline constexpr int kCmsOperationNotAllowed = 302;
inline constexpr int kCmsInvalidPduParameter = 304;
inline constexpr int kCmsInvalidTextParameter = 305;
inline constexpr int kCmsInvalidIndex = 321;
inline constexpr int kCmsServiceCentreUnknown = 330;
inline constexpr int kCmsNoNetworkService = 331;
inline constexpr int kCmeOperationNotAllowed = 3;
inline constexpr int kCmeNotSupported = 4;
inline constexpr int kCmeNoNetworkService = 30;
inline constexpr int kCmeSimPinRequired = 11;
inline constexpr int kCmeSimPukRequired = 12;
inline constexpr int kCmeSimFailure = 13;
inline constexpr int kCmeIncorrectPassword = 16;

// The network as the modem sees it: hands over a message for a number; false when nobody has
// that number.
using SendToNetwork = std::function<bool(const std::string& to, const StoredMessage& message)>;

// A status report the network owes for a message sent with one asked for (TS 23.040 9.2.2.3).
struct DueReport {
    sms::StatusReport report;
    std::chrono::steady_clock::time_point due;  // after the first answer from then on
};

using Lines = std::vector<std::string>;

// What every command handler works on.
struct Modem {
    const Profile& profile;
    MessageStore& store;
    std::string ownNumber;
    SendToNetwork send;
    ModemSettings settings;
    int nextReference = 1;           // TP-MR of the next sent message
    std::string pendingDestination;  // of the AT+CMGS waiting for its text
    int pendingLength = 0;           // of a PDU waiting
    std::size_t sendsRefused = 0;    // of the profile's send refusals, those played
    std::size_t readsRefused = 0;    // ... and of its read refusals
    Lines afterAnswer;               // unsolicited lines due right after the answer (+CUSD:)
    SimCard sim;                     // with the PIN of the profile, if it has one
    std::vector<DueReport> dueReports = {};
    Phonebook phonebook = Phonebook();  // with the profile's entries
};

using Handler = Result (*)(Modem&, const AtCommand&, Lines&);

inline Result Ok() {
    return {};
}
inline Result Error() {
    return {Result::Kind::Error, 0};
}
inline Result CmsError(int code) {
    return {Result::Kind::CmsError, code};
}
inline Result CmeError(int code) {
    return {Result::Kind::CmeError, code};
}

// Settings at power-on, as the profile has them.
ModemSettings SettingsOf(const Profile& profile);
// The handler of a command name; null for a command the modem does not know.
Handler HandlerOf(const std::string& name);
// What a command that needs the SIM meets while the SIM waits for its PIN or PUK (+CME ERROR:
// 11, 12), or is blocked; none when the SIM lets it through.
std::optional<Result> SimRefusal(const Modem& modem, const std::string& name);
// The text after the "> " prompt of AT+CMGS, up to Ctrl-Z.
Result FinishSubmission(Modem& modem, const std::string& text, Lines& lines);
