/*
 * Turns lines of a key and a value into a Profile. ParseProfile finds the key in KeyTable and
 * gives the rest of the line to its reader, which checks the value, stores it and returns false to
 * refuse it; the first refused line ends the whole parse. LoadProfile sends built-in texts and
 * files through that same parser and sees to it that the shared answers are present. A key that is
 * not mentioned leaves the Profile's default in place.
 */
#include "profile.h"

#include <charconv>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>

#include "submission_checks.h"

namespace {

// Identity and signal shared by the built-in profiles.
constexpr std::string_view kCommonAnswers = R"(
answer +CGMI Telvara Wireless
answer +CGMM TW-100
answer +CGMR 1.0.3
answer +CGSN 356938035643809
answer +CSQ +CSQ: 21,99
answer I Telvara Wireless TW-100
)";

// A modem that keeps to TS 27.005 / 27.007 to the letter.
constexpr std::string_view kStandard = R"(
echo on
cmee 1
empty-alpha quoted
empty-slot error
prompt whole
)";

// An older make: alpha fields left out, empty slots read as OK alone, plain ERROR.
constexpr std::string_view kBare = R"(
echo on
cmee 0
empty-alpha omitted
empty-slot ok
prompt split
cancel-answer OK
)";

// A modem that reports its state between answers.
constexpr std::string_view kChatty = R"(
echo on
cmee 1
empty-alpha quoted
empty-slot error
unsolicited +CIEV: 2,4
unsolicited ^RSSI: 21
unsolicited RING
unsolicited +CREG: 1
unsolicited-every 1
)";

struct BuiltIn {
    const char* name;
    std::string_view text;
};
constexpr BuiltIn kBuiltIns[] = {{"standard", kStandard}, {"bare", kBare}, {"chatty", kChatty}};

// Gives nothing when the value is neither word, so a misspelt choice is refused and not read as
// "no". Case matters.
std::optional<bool> Choice(const std::string& value, const char* yes, const char* no) {
    if (value == yes)
        return true;
    if (value == no)
        return false;
    return std::nullopt;
}

// The whole value has to be a number from 0 up that fits an int: "12x", "-1" and an empty value
// are all refused.
std::optional<int> Count(const std::string& value) {
    int n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size() || n < 0)
        return std::nullopt;
    return n;
}

using KeyReader = std::function<bool(Profile&, const std::string&)>;

// Makes a reader for one yes-or-no field, with `yes` as the word that stores true: for "prompt",
// "split" sets splitPrompt and "whole" clears it. The words are kept as pointers, so they must
// outlive the table, as string literals do.
KeyReader Flag(bool Profile::*field, const char* yes, const char* no) {
    return [=](Profile& p, const std::string& v) {
        const auto choice = Choice(v, yes, no);
        if (choice)
            p.*field = *choice;
        return choice.has_value();
    };
}

// Checks no upper limit, so whoever uses the field has to cope with any value from 0 up.
KeyReader Number(int Profile::*field) {
    return [=](Profile& p, const std::string& v) {
        const auto n = Count(v);
        if (n)
            p.*field = *n;
        return n.has_value();
    };
}

constexpr std::pair<const char*, Place> kPlaces[] = {
    {"before-echo", Place::BeforeEcho},       {"before-answer", Place::BeforeAnswer},
    {"after-answer", Place::AfterAnswer},     {"after-read-header", Place::AfterReadHeader},
    {"between-listed", Place::BetweenListed}, {"before-prompt", Place::BeforePrompt},
    {"before-report", Place::BeforeReport},   {"after-report", Place::AfterReport},
};

bool ReadUnsolicitedAt(Profile& p, const std::string& v) {
    const std::size_t space = v.find(' ');
    if (space == std::string::npos || space + 1 == v.size())
        return false;
    for (const auto& [name, place] : kPlaces) {
        // Compares the complete first word with the complete name, so "before" does not pass for
        // "before-echo". Lines for the same place add up in the order they are read.
        if (v.compare(0, space, name) == 0) {
            p.unsolicitedAt[place].push_back(v.substr(space + 1));
            return true;
        }
    }
    return false;
}

// Both limits are included: a PIN has 4 to 8 digits, a PUK exactly 8. The value stays text, which
// keeps leading zeros.
KeyReader Digits(std::string Profile::*field, std::size_t least, std::size_t most) {
    return [=](Profile& p, const std::string& v) {
        const bool digits = v.size() >= least && v.size() <= most &&
                            v.find_first_not_of("0123456789") == std::string::npos;
        if (digits)
            p.*field = v;
        return digits;
    };
}

// "+CSQ +CSQ: 21,99" is split at the first blank into the command +CSQ and the line "+CSQ: 21,99".
// The command is stored in capitals, so a lookup has to use capitals too. Repeated lines for one
// command are collected in order and do not replace each other.
bool ReadAnswer(Profile& p, const std::string& v) {
    const std::size_t space = v.find(' ');
    if (space == std::string::npos)
        return false;
    std::string command = v.substr(0, space);
    for (char& c : command) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    p.answers[command].push_back(v.substr(space + 1));
    return true;
}

bool ReadStorage(Profile& p, const std::string& v) {
    const std::size_t space = v.find(' ');
    const std::string name = v.substr(0, space);
    // A capacity that is missing or unreadable becomes 0, which the lower limit below then
    // refuses.
    const int capacity = space == std::string::npos ? 0 : Count(v.substr(space + 1)).value_or(0);
    const bool known = name == "SM" || name == "ME" || name == "MT" || name == "SR";
    if (!known || capacity < 1 || capacity > MessageStore::kMostCapacity)
        return false;
    p.storages.push_back({name, capacity});
    return true;
}

bool ReadUssd(Profile& p, const std::string& v) {
    const std::size_t first = v.find(' ');
    // Passes a missing first blank on as npos, so the one check below covers either blank being
    // absent.
    const std::size_t second = first == std::string::npos ? first : v.find(' ', first + 1);
    if (second == std::string::npos)
        return false;
    const std::string when = v.substr(first + 1, second - first - 1);
    if (when != "before" && when != "after")
        return false;
    // "*100# before Some text" is stored under *100# with the text and true. A second line for the
    // same code replaces the first, unlike an answer, which adds up.
    p.ussd[v.substr(0, first)] = {v.substr(second + 1), when == "before"};
    return true;
}

// Each line adds one code, so a list is written as several lines and keeps their order.
KeyReader CodeList(std::vector<int> Profile::*codes) {
    return [=](Profile& p, const std::string& v) {
        const auto code = Count(v);
        if (code)
            (p.*codes).push_back(*code);
        return code.has_value();
    };
}

const std::map<std::string, KeyReader>& KeyTable() {
    // Built on the first call and shared from then on. The readers are given the profile as an
    // argument and keep nothing between calls, so one table serves every parse.
    static const std::map<std::string, KeyReader> table{
        {"echo", Flag(&Profile::echo, "on", "off")},
        {"indications", Flag(&Profile::indications, "on", "off")},
        {"cmee", Number(&Profile::cmee)},
        {"empty-alpha", Flag(&Profile::quotedEmptyAlpha, "quoted", "omitted")},
        {"empty-slot", Flag(&Profile::emptySlotError, "error", "ok")},
        {"prompt", Flag(&Profile::splitPrompt, "split", "whole")},
        {"cancel-answer",
         [](Profile& p, const std::string& v) { return p.cancelAnswer = v, true; }},
        {"clock-zone", Flag(&Profile::clockZoneRequired, "required", "optional")},
        {"service-centre",
         [](Profile& p, const std::string& v) {
             // Stored before it is checked, which does no harm because a refused value makes
             // ParseProfile drop the whole profile. "none" is kept as an empty string.
             p.serviceCentre = v == "none" ? "" : v;
             return v == "none" || IsDialString(v);
         }},
        {"pin", Digits(&Profile::pin, 4, 8)},
        {"puk", Digits(&Profile::puk, 8, 8)},
        {"answer", ReadAnswer},
        {"unsolicited",
         [](Profile& p, const std::string& v) { return p.unsolicited.push_back(v), !v.empty(); }},
        {"unsolicited-every", Number(&Profile::unsolicitedEvery)},
        {"unsolicited-at", ReadUnsolicitedAt},
        {"colon-blank", Flag(&Profile::colonBlank, "on", "off")},
        {"comma-blank", Flag(&Profile::commaBlank, "on", "off")},
        {"indication-repeat", Number(&Profile::indicationRepeat)},
        {"banner",
         [](Profile& p, const std::string& v) { return p.banner.push_back(v), !v.empty(); }},
        {"banner-after", Number(&Profile::bannerAfter)},
        {"storage", ReadStorage},
        {"ussd", ReadUssd},
        {"send-refusal", CodeList(&Profile::sendRefusals)},
        {"read-refusal", CodeList(&Profile::readRefusals)},
        {"report-delivered", Number(&Profile::reportDelivered)},
        {"report-nobody", Number(&Profile::reportNobody)},
        {"report-delay", Number(&Profile::reportDelayMs)},
        {"phonebook",
         [](Profile& p, const std::string& v) {
             // The detailed reason is dropped, as ParseProfile reports the line itself with its
             // number.
             std::string ignored;
             const auto entry = ParsePhonebookEntry(v, ignored);
             return entry && (p.phonebook.push_back(*entry), true);
         }},
    };
    return table;
}

}  // namespace

ProfileResult ParseProfile(std::string_view text) {
    Profile profile;
    std::istringstream lines{std::string(text)};
    int lineNumber = 0;
    for (std::string line; std::getline(lines, line);) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.starts_with("#"))
            continue;
        // Only the first blank separates key and value, and later ones belong to the value: "echo
        // on" with two blanks has the value " on", which is refused. A line without a blank is all
        // key with an empty value.
        const std::size_t space = line.find(' ');
        const auto reader = KeyTable().find(line.substr(0, space));
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        // An unknown key and a refused value give the same message.
        if (reader == KeyTable().end() || !reader->second(profile, value))
            return {std::nullopt,
                    "line " + std::to_string(lineNumber) + ": cannot read \"" + line + "\""};
    }
    return {profile, {}};
}

// Takes the profile without testing for it, so each line of kCommonAnswers has to stay readable; a
// bad one would leave nothing to dereference.
static std::map<std::string, std::vector<std::string>> CommonAnswers() {
    return ParseProfile(kCommonAnswers).profile->answers;
}

ProfileResult LoadProfile(const std::string& nameOrFile) {
    for (const auto& builtIn : kBuiltIns) {
        // Built-in names are tried first, so a file called "bare" has to be given with a path,
        // such as ./bare. The common answers can simply be put in front here because no built-in
        // text has an `answer` line; one that did would add to the common answer instead of
        // replacing it.
        if (nameOrFile == builtIn.name)
            return ParseProfile(std::string(kCommonAnswers) + std::string(builtIn.text));
    }
    std::ifstream file(nameOrFile, std::ios::binary);
    if (!file)
        return {std::nullopt, "no profile or profile file named " + nameOrFile};
    std::ostringstream text;
    text << file.rdbuf();
    // Parsed without the common text, since answers for one command add up. The merge below takes
    // over only commands the file does not have, so its own +CSQ stands alone. An empty file is
    // valid too and gives the defaults with the common answers.
    auto own = ParseProfile(text.str());
    if (!own.profile)
        return {std::nullopt, nameOrFile + ": " + own.error};
    // A file names only the answers it changes; the common identity stands for the rest.
    own.profile->answers.merge(CommonAnswers());
    return own;
}

std::vector<std::string> BuiltInProfileNames() {
    std::vector<std::string> names;
    for (const auto& builtIn : kBuiltIns) names.push_back(builtIn.name);
    return names;
}
