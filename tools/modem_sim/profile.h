#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "phonebook.h"
#include "stored_message.h"

// How one make of modem differs from another, as data. A profile is text of "key value" lines
// ("#" starts a comment); the built-in ones are written the same way.
//
//   echo on|off               command echo at start (V.25ter E1/E0)
//   indications on|off        new messages announced with +CMTI from the start, as after
//                             AT+CNMI=2,1 stored in the modem's profile
//   cmee 0|1                  +CME ERROR: n (1) or plain ERROR (0) at start
//   empty-alpha quoted|omitted   an empty alpha field as "" or left out (,,)
//   empty-slot error|ok       reading an empty index: +CMS ERROR: 321, or OK alone
//   prompt whole|split        the "> " prompt in one write, or ">" and " " apart
//   cancel-answer LINE        answer to ESC in the text of AT+CMGS (default: none)
//   clock-zone required|optional   AT+CCLK= without the "+zz" zone refused or taken
//   service-centre NUMBER|none     the SMS service centre of AT+CSCA at start; with none,
//                             a message can only go with a PDU that names its own
//   pin DIGITS                the SIM's PIN (4 to 8 digits): every command that needs the SIM
//                             answers +CME ERROR: 11 until AT+CPIN gives it; three wrong
//                             PINs block it, and then it wants the PUK (default: no PIN)
//   puk DIGITS                the PUK that unblocks it (8 digits; default 12345678)
//   answer COMMAND LINE       an information line for a fixed query, e.g.
//                             "answer +CGMI Telvara"; repeat for more lines
//   unsolicited LINE          a status line of the modem's own ...
//   unsolicited-every N       ... one sent after every N-th answer (0: never)
//   unsolicited-at PLACE LINE a line of the modem's own at PLACE, every time the dialogue
//                             passes it: before-echo (as a command line begins),
//                             before-answer, after-answer (in the same write), after-read-header
//                             (between a +CMGR: header and its text), between-listed (between
//                             two +CMGL: entries), before-prompt, before-report (between
//                             Ctrl-Z and +CMGS:), after-report (between +CMGS: and OK)
//   colon-blank on|off        the blank after the colon of an information line ("+CSQ: 21,99"
//                             or "+CSQ:21,99"; default on)
//   comma-blank on|off        a blank after each comma between fields ("+CSQ: 21, 99"; off)
//   indication-repeat N       each +CMTI sent N times (default 1)
//   banner LINE               a start-up line ("RDY", "SMS Ready"), repeat for more ...
//   banner-after N            ... all of them sent once, after the N-th answer (default 1)
//   storage NAME CAPACITY     a message storage (SM, ME, MT, SR) holding CAPACITY messages
//                             (1 to 1000); repeat for more, the first chosen at start
//                             (default: one SM of 255)
//   ussd CODE before|after ANSWER   the network's answer to a USSD code, the rest of its
//                             +CUSD: line (e.g. 0,"Balance 5.00",15), before or after the
//                             OK of AT+CUSD; another code draws +CUSD: 4 (not supported)
//   send-refusal CODE         a message sent is refused with +CMS ERROR: CODE after its text;
//                             repeat for the next ones, the messages after them go
//   read-refusal CODE         a stored message read (AT+CMGR) is refused with +CMS ERROR:
//                             CODE; repeat for the next reads, the reads after them answer
//   report-delivered STATUS   the TP-Status of the report on a message that reached its number
//                             (TS 23.040 9.2.3.15; default 0, received by the recipient)
//   report-nobody STATUS      ... on a message to a number that nobody has (default 67, not
//                             obtainable)
//   phonebook ENTRY           a phonebook entry: SM or ME, an optional index, the number, the
//                             name ("phonebook SM +15551230002 Alice"); repeat for more
//   report-delay MS           a report comes MS milliseconds after the send (default 0: right
//                             after its answer), as AT+CNMI's <ds> says then: passed on with
//                             +CDS (1), stored in SR and announced with +CDSI (2; passed on
//                             when there is no SR), or not at all (0)
//
// Message texts are the message file's: a text may begin like a protocol line or hold line
// breaks ("text RING\r\nsecond line").

// The places in the dialogue where `unsolicited-at` plays its lines.
enum class Place {
    BeforeEcho,
    BeforeAnswer,
    AfterAnswer,
    AfterReadHeader,
    BetweenListed,
    BeforePrompt,
    BeforeReport,
    AfterReport,
};

struct UssdAnswerLine {
    std::string answer;  // after "+CUSD: "
    bool beforeOk = false;
};

struct Profile {
    bool echo = true;
    bool indications = false;
    int cmee = 1;
    bool quotedEmptyAlpha = true;
    bool emptySlotError = true;
    bool splitPrompt = false;
    int reportDelivered = 0x00;
    int reportNobody = 0x43;
    int reportDelayMs = 0;
    std::string cancelAnswer;
    bool clockZoneRequired = false;
    std::string serviceCentre = "+15550000000";
    std::string pin;  // none: the SIM is ready from the start
    std::string puk = "12345678";
    std::map<std::string, std::vector<std::string>> answers;  // by upper-case command
    std::vector<std::string> unsolicited;
    int unsolicitedEvery = 0;
    std::map<Place, std::vector<std::string>> unsolicitedAt;
    bool colonBlank = true;
    bool commaBlank = false;
    int indicationRepeat = 1;
    std::vector<std::string> banner;
    int bannerAfter = 1;
    std::vector<StorageSize> storages;
    std::map<std::string, UssdAnswerLine> ussd;  // by code
    std::vector<int> sendRefusals;
    std::vector<int> readRefusals;
    std::vector<PhonebookEntry> phonebook;
};

struct ProfileResult {
    std::optional<Profile> profile;
    std::string error;
};

ProfileResult ParseProfile(std::string_view text);
// A built-in profile by name, or else the profile file of that name.
ProfileResult LoadProfile(const std::string& nameOrFile);
std::vector<std::string> BuiltInProfileNames();
