/*
 * Decides by command number which answers are disturbed, and builds the disturbing text. Heard has
 * to see a command line before Unanswered is asked about its number, because it records the match
 * there.
 */
#include "fault_plan.h"

#include <algorithm>
#include <cctype>

namespace {

// Line noise: control bytes, bytes that are no text, a stray command.
const std::vector<std::string> kGarbage{"\x01\x7f\xfe\xff", "~~~~~~~~~~", "AT^#%&*", "\xc3\x28 +C"};

// Status lines modems send unasked (TS 27.007 8.9 +CIEV, 7.2 +CREG).
const std::vector<std::string> kStatusLines{"+CIEV: 2,3", "+CREG: 1", "^RSSI: 20", "+CGREG: 1"};

}  // namespace

bool FaultPlan::Silent(int command) const {
    // A negative silentAfter turns the fault off. With silentAfter 3 and silentFor 2, commands 4
    // and 5 get silence and 6 is answered; silentFor 0 means silence without end.
    if (options_.silentAfter < 0 || command <= options_.silentAfter)
        return false;
    return options_.silentFor == 0 || command <= options_.silentAfter + options_.silentFor;
}

void FaultPlan::Heard(int command, const std::string& line) {
    const std::string& named = options_.unanswered;
    const auto same = [](char a, char b) { return std::toupper(a) == std::toupper(b); };
    // The 2 skips the "AT" before the name. Equal lengths keep std::equal inside the line and
    // demand a whole match: "+CMGF" does not match "AT+CMGF=1".
    if (!named.empty() && line.size() == named.size() + 2 &&
        std::equal(named.begin(), named.end(), line.begin() + 2, same))
        unansweredCommand_ = command;
}

std::string FaultPlan::GarbageLines() {
    std::string text;
    for (const auto& line : kGarbage) text += "\r\n" + line + "\r\n";
    return text;
}

std::string FaultPlan::Burst(const std::vector<std::string>& lines, int count) {
    // The default set also keeps the modulo below from dividing by zero.
    const auto& source = lines.empty() ? kStatusLines : lines;
    std::string text;
    for (int i = 0; i < count; ++i) text += "\r\n" + source[i % source.size()] + "\r\n";
    return text;
}
