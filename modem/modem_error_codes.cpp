/*
 * Turns the line with which a modem refuses a command into a family, a code, a meaning, a hint for
 * the user and a mark for causes that pass with time. ParseModemError picks the family by the
 * prefix, and ErrorOf looks up what follows in one table, by number or, when the modem answers in
 * words, by the words. A second table of code ranges decides whether the cause is temporary.
 * Describe goes the other way and writes an error out as one line. The tables are constant, so
 * there is no state to set up and no order of calls to keep.
 */
#include "modem_error_codes.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// One known error. Family and code together are the key, because the same number means different
// things in each family: 30 is "unknown subscriber" in Cms and "no network service" in Cme. The
// lookups walk the table from the top and take the first match, so rows need no sorting, but a
// second row with the same key would never be found by its code.
struct ErrorRow {
    ErrorFamily family;
    int code;
    // Shown to the user and also compared with the words a modem sends, so rewording it changes
    // which answers in words are recognised.
    std::string_view meaning;
    // What the user can do about it; empty for the rows that leave it out.
    std::string_view hint = {};
};

// Worded with "if" because it goes with code 500, an unknown error that may have other causes.
// Code 330 says outright that the centre is missing and has its own text.
constexpr std::string_view kNoCentre = "if no service centre is set: telvara smsc --set NUMBER";
constexpr std::string_view kNoSim = "no SIM in the modem: put one in, then see telvara pin";
constexpr std::string_view kPin = "the SIM needs its PIN: telvara pin --enter";
constexpr std::string_view kPuk = "the SIM is blocked and needs its PUK: telvara pin";
constexpr std::string_view kSimFailure = "the SIM does not answer: check it, then telvara pin";
constexpr std::string_view kSimBusy = "the SIM is busy, often just after power-up: try again";
// Shared by the codes of both families that report a full storage: Cms 208 and 322, and Cme 20.
constexpr std::string_view kFull =
    "the message storage is full: delete messages (telvara delete INDEX)";

constexpr auto Cms = ErrorFamily::Cms;
constexpr auto Cme = ErrorFamily::Cme;

// One row a code. TS 27.005 3.2.5: 0 to 127 are the network's RP causes (TS 24.011 E.2),
// 128 to 255 the TP-FCS of TS 23.040 9.2.3.22, 300 on the phone's own.
constexpr std::array kErrorRows{
    ErrorRow{Cms, 1, "unassigned (unallocated) number"},
    ErrorRow{Cms, 8, "operator determined barring"},
    ErrorRow{Cms, 10, "call barred"},
    ErrorRow{Cms, 21, "short message transfer rejected"},
    ErrorRow{Cms, 27, "destination out of service"},
    ErrorRow{Cms, 28, "unidentified subscriber"},
    ErrorRow{Cms, 29, "facility rejected"},
    ErrorRow{Cms, 30, "unknown subscriber"},
    ErrorRow{Cms, 38, "network out of order"},
    ErrorRow{Cms, 41, "temporary failure"},
    ErrorRow{Cms, 42, "congestion"},
    ErrorRow{Cms, 47, "resources unavailable, unspecified"},
    ErrorRow{Cms, 50, "requested facility not subscribed"},
    ErrorRow{Cms, 69, "requested facility not implemented"},
    ErrorRow{Cms, 81, "invalid short message transfer reference value"},
    ErrorRow{Cms, 95, "invalid message, unspecified"},
    ErrorRow{Cms, 96, "invalid mandatory information"},
    ErrorRow{Cms, 97, "message type non-existent or not implemented"},
    ErrorRow{Cms, 98, "message not compatible with short message protocol state"},
    ErrorRow{Cms, 99, "information element non-existent or not implemented"},
    ErrorRow{Cms, 111, "protocol error, unspecified"},
    ErrorRow{Cms, 127, "interworking, unspecified"},
    ErrorRow{Cms, 128, "telematic interworking not supported"},
    ErrorRow{Cms, 129, "short message type 0 not supported"},
    ErrorRow{Cms, 130, "cannot replace short message"},
    ErrorRow{Cms, 143, "unspecified TP-PID error"},
    ErrorRow{Cms, 144, "data coding scheme (alphabet) not supported"},
    ErrorRow{Cms, 145, "message class not supported"},
    ErrorRow{Cms, 159, "unspecified TP-DCS error"},
    ErrorRow{Cms, 160, "command cannot be actioned"},
    ErrorRow{Cms, 161, "command unsupported"},
    ErrorRow{Cms, 175, "unspecified TP-Command error"},
    ErrorRow{Cms, 176, "TPDU not supported"},
    ErrorRow{Cms, 192, "SC busy"},
    ErrorRow{Cms, 193, "no SC subscription"},
    ErrorRow{Cms, 194, "SC system failure"},
    ErrorRow{Cms, 195, "invalid SME address"},
    ErrorRow{Cms, 196, "destination SME barred"},
    ErrorRow{Cms, 197, "SM rejected-duplicate SM"},
    ErrorRow{Cms, 198, "TP-VPF not supported"},
    ErrorRow{Cms, 199, "TP-VP not supported"},
    ErrorRow{Cms, 208, "(U)SIM SMS storage full", kFull},
    ErrorRow{Cms, 209, "no SMS storage capability in (U)SIM"},
    ErrorRow{Cms, 210, "error in MS"},
    ErrorRow{Cms, 211, "memory capacity exceeded"},
    ErrorRow{Cms, 212, "(U)SIM application toolkit busy"},
    ErrorRow{Cms, 213, "(U)SIM data download error"},
    ErrorRow{Cms, 255, "unspecified error cause"},
    ErrorRow{Cms, 300, "ME failure"},
    ErrorRow{Cms, 301, "SMS service of ME reserved"},
    ErrorRow{Cms, 302, "operation not allowed"},
    ErrorRow{Cms, 303, "operation not supported"},
    ErrorRow{Cms, 304, "invalid PDU mode parameter"},
    ErrorRow{Cms, 305, "invalid text mode parameter"},
    ErrorRow{Cms, 310, "(U)SIM not inserted", kNoSim},
    ErrorRow{Cms, 311, "(U)SIM PIN required", kPin},
    ErrorRow{Cms, 312, "PH-(U)SIM PIN required"},
    ErrorRow{Cms, 313, "(U)SIM failure", kSimFailure},
    ErrorRow{Cms, 314, "(U)SIM busy", kSimBusy},
    ErrorRow{Cms, 315, "(U)SIM wrong"},
    ErrorRow{Cms, 316, "(U)SIM PUK required", kPuk},
    ErrorRow{Cms, 317, "(U)SIM PIN2 required"},
    ErrorRow{Cms, 318, "(U)SIM PUK2 required"},
    ErrorRow{Cms, 320, "memory failure"},
    ErrorRow{Cms, 321, "invalid memory index"},
    ErrorRow{Cms, 322, "memory full", kFull},
    ErrorRow{Cms, 330, "SMSC address unknown",
             "no service centre is set: telvara smsc --set NUMBER"},
    ErrorRow{Cms, 331, "no network service"},
    ErrorRow{Cms, 332, "network timeout"},
    ErrorRow{Cms, 340, "no +CNMA acknowledgement expected"},
    ErrorRow{Cms, 500, "unknown error", kNoCentre},

    ErrorRow{Cme, 0, "phone failure"},
    ErrorRow{Cme, 1, "no connection to phone"},
    ErrorRow{Cme, 2, "phone-adaptor link reserved"},
    ErrorRow{Cme, 3, "operation not allowed"},
    ErrorRow{Cme, 4, "operation not supported"},
    ErrorRow{Cme, 5, "PH-SIM PIN required"},
    ErrorRow{Cme, 6, "PH-FSIM PIN required"},
    ErrorRow{Cme, 7, "PH-FSIM PUK required"},
    ErrorRow{Cme, 10, "SIM not inserted", kNoSim},
    ErrorRow{Cme, 11, "SIM PIN required", kPin},
    ErrorRow{Cme, 12, "SIM PUK required", kPuk},
    ErrorRow{Cme, 13, "SIM failure", kSimFailure},
    ErrorRow{Cme, 14, "SIM busy", kSimBusy},
    ErrorRow{Cme, 15, "SIM wrong"},
    ErrorRow{Cme, 16, "incorrect password"},
    ErrorRow{Cme, 17, "SIM PIN2 required"},
    ErrorRow{Cme, 18, "SIM PUK2 required"},
    ErrorRow{Cme, 20, "memory full", kFull},
    ErrorRow{Cme, 21, "invalid index"},
    ErrorRow{Cme, 22, "not found"},
    ErrorRow{Cme, 23, "memory failure"},
    ErrorRow{Cme, 24, "text string too long"},
    ErrorRow{Cme, 25, "invalid characters in text string"},
    ErrorRow{Cme, 26, "dial string too long"},
    ErrorRow{Cme, 27, "invalid characters in dial string"},
    ErrorRow{Cme, 30, "no network service"},
    ErrorRow{Cme, 31, "network timeout"},
    ErrorRow{Cme, 32, "network not allowed - emergency calls only"},
    ErrorRow{Cme, 40, "network personalization PIN required"},
    ErrorRow{Cme, 41, "network personalization PUK required"},
    ErrorRow{Cme, 42, "network subset personalization PIN required"},
    ErrorRow{Cme, 43, "network subset personalization PUK required"},
    ErrorRow{Cme, 44, "service provider personalization PIN required"},
    ErrorRow{Cme, 45, "service provider personalization PUK required"},
    ErrorRow{Cme, 46, "corporate personalization PIN required"},
    ErrorRow{Cme, 47, "corporate personalization PUK required"},
    ErrorRow{Cme, 48, "hidden key required"},
    ErrorRow{Cme, 49, "EAP method not supported"},
    ErrorRow{Cme, 50, "incorrect parameters"},
    ErrorRow{Cme, 100, "unknown"},
    ErrorRow{Cme, 103, "illegal MS"},
    ErrorRow{Cme, 106, "illegal ME"},
    ErrorRow{Cme, 107, "GPRS services not allowed"},
    ErrorRow{Cme, 111, "PLMN not allowed"},
    ErrorRow{Cme, 112, "location area not allowed"},
    ErrorRow{Cme, 113, "roaming not allowed in this location area"},
    ErrorRow{Cme, 132, "service option not supported"},
    ErrorRow{Cme, 133, "requested service option not subscribed"},
    ErrorRow{Cme, 134, "service option temporarily out of order"},
    ErrorRow{Cme, 148, "unspecified GPRS error"},
    ErrorRow{Cme, 149, "PDP authentication failure"},
    ErrorRow{Cme, 150, "invalid mobile class"},
};

// A run of codes of one family, both ends included; a single code has `first` equal to `last`.
struct TemporaryRange {
    ErrorFamily family;
    int first;
    int last;
};

// The causes that pass with time: the network's congestion and timeouts, a SIM still busy
// after power-up, and TS 27.005's unknown error (500) with the codes reserved beside it, which
// modems give for weak signal. A message refused with any other cause is refused again.
constexpr std::array kTemporaryCauses{
    TemporaryRange{Cms, 38, 38},    // network out of order
    TemporaryRange{Cms, 41, 42},    // temporary failure, congestion
    TemporaryRange{Cms, 47, 47},    // resources unavailable
    TemporaryRange{Cms, 192, 192},  // SC busy
    TemporaryRange{Cms, 314, 314},  // (U)SIM busy
    TemporaryRange{Cms, 331, 332},  // no network service, network timeout
    TemporaryRange{Cms, 500, 511},  // unknown error and the reserved codes up to the makers'
    TemporaryRange{Cme, 14, 14},    // SIM busy
    TemporaryRange{Cme, 30, 31},    // no network service, network timeout
};

// The family must match as well as the number: 42 is congestion in Cms and temporary, but in Cme
// it asks for a personalization PIN and is not. At the upper edge Cms 511 is still temporary and
// 512 no longer is.
bool IsTemporaryCause(ErrorFamily family, int code) {
    return std::any_of(kTemporaryCauses.begin(), kTemporaryCauses.end(), [&](const auto& range) {
        return range.family == family && code >= range.first && code <= range.last;
    });
}

// Each prefix ends at its colon, without the blank. ParseModemError therefore also takes `+CMS
// ERROR:500`, and Describe adds the blank itself.
constexpr std::string_view kCmsPrefix = "+CMS ERROR:";
constexpr std::string_view kCmePrefix = "+CME ERROR:";

// Takes off the CR LF as well as blanks and tabs, so a line can be passed in just as it was
// received. The result points into the caller's text.
std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Words compared without case, blanks or "(U)", which modems leave out of "(U)SIM".
std::string Folded(std::string_view words) {
    std::string folded;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Skips three characters: two here and one by the loop's own step. "(U)SIM not inserted"
        // and "SIM not inserted" both become "simnotinserted". The mark is matched before letters
        // are made small, so "(u)" would stay.
        if (words.substr(i).starts_with("(U)")) {
            i += 2;
            continue;
        }
        const char c = words[i];
        if (c != ' ')
            folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return folded;
}

// The pointer leads into the constant table, so it stays valid; null when no row has the code.
const ErrorRow* RowOfCode(ErrorFamily family, int code) {
    for (const auto& row : kErrorRows)
        if (row.family == family && row.code == code)
            return &row;
    return nullptr;
}

// Both sides are folded, so the table can keep its readable spelling. The family decides between
// equal words: "operation not allowed" is 302 in Cms and 3 in Cme.
const ErrorRow* RowOfWords(ErrorFamily family, std::string_view words) {
    const std::string folded = Folded(words);
    for (const auto& row : kErrorRows)
        if (row.family == family && Folded(row.meaning) == folded)
            return &row;
    return nullptr;
}

// The whole text must be a number. "500" gives 500, while "10 SIM not inserted" gives none and is
// then looked up as words.
std::optional<int> CodeOf(std::string_view text) {
    int code = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return code;
}

// Expects `rest` already trimmed, since from_chars skips no leading blanks and " 500" would not
// count as a number.
ModemError ErrorOf(ErrorFamily family, std::string_view rest) {
    ModemError error{family, CodeOf(rest), {}, {}};
    const ErrorRow* row = error.code ? RowOfCode(family, *error.code) : RowOfWords(family, rest);
    if (row) {
        // For an answer in words this is where the code comes from: `+CME ERROR: SIM busy` gets 14
        // and can then be judged like a numeric answer.
        error.code = row->code;
        error.meaning = row->meaning;
        error.hint = row->hint;
    } else if (error.code) {
        // A number without a row still gets a meaning from its range, but no hint.
        error.meaning = MeaningOfErrorCode(family, *error.code);
    } else {
        // Words that match no row are kept as the modem sent them, without a code, so the user
        // still sees the reason given.
        error.meaning = rest.empty() ? "no code given" : std::string(rest);
    }
    // Has to come after the lookup, which may have filled in the code. It does not need a row: Cms
    // 505 has the meaning "unknown code" and is still temporary, as it lies within 500 to 511.
    // Without any code the cause counts as lasting.
    error.temporary = error.code && IsTemporaryCause(family, *error.code);
    return error;
}

}  // namespace

std::string MeaningOfErrorCode(ErrorFamily family, int code) {
    if (const ErrorRow* row = RowOfCode(family, code))
        return std::string(row->meaning);
    // Only Cms leaves 512 and above to the makers; the same number in Cme is an "unknown code", as
    // is a gap in the table such as Cms 400.
    if (family == ErrorFamily::Cms && code >= 512)
        return "an error of the modem's maker";
    return "unknown code";
}

// Gives `+CMS ERROR: 500 (unknown error)` with a code, `+CME ERROR:` and the meaning without one,
// and the bare word for Plain, whose meaning is left out. The hint is not part of the text, so a
// caller that wants it shown must add it.
std::string ModemError::Describe() const {
    if (family == ErrorFamily::Plain)
        return "ERROR";
    std::string text(family == ErrorFamily::Cms ? kCmsPrefix : kCmePrefix);
    if (code)
        return text + " " + std::to_string(*code) + " (" + meaning + ")";
    return text + " " + meaning;
}

// None means the line is not an error at all, such as "OK" or a line of data. A line with a known
// prefix always gives an error, even when nothing follows the colon; its meaning is then "no code
// given".
std::optional<ModemError> ParseModemError(std::string_view line) {
    line = Trimmed(line);
    // Compared as a whole line, so text that merely begins with this word is not taken for a
    // refusal.
    if (line == "ERROR")
        return ModemError{ErrorFamily::Plain, std::nullopt, "the modem gave no reason", {}};
    for (const auto family : {ErrorFamily::Cms, ErrorFamily::Cme}) {
        const auto prefix = family == ErrorFamily::Cms ? kCmsPrefix : kCmePrefix;
        if (line.starts_with(prefix))
            return ErrorOf(family, Trimmed(line.substr(prefix.size())));
    }
    return std::nullopt;
}
