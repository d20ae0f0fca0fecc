/*
 * Turns the recorded outcome of opening the port into messages and a go or stop for the command; a
 * wait is told even when the modem then gave no answer.
 */
#include "opening_outcome.h"

#include <cstdio>

#include "telvara.h"

namespace {

// Keeps the decimal for whole seconds too: 2000 ms gives "2.0".
std::string Seconds(std::chrono::milliseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(time.count()) / 1000);
    return text;
}

}  // namespace

bool ModemAnswered(const EarlierTelvara& mm, const std::string& portName, CliOutput& output) {
    const auto& opening = mm.LastOpening();
    if (opening.waited.count() > 0) {
        const std::string what = opening.listing ? "an earlier listing" : "an earlier answer";
        output.Warning(portName + ": the modem was still sending " + what + "; waited " +
                       Seconds(opening.waited) + " s for it to end");
    }
    if (opening.answered)
        return true;
    output.Error("no modem answers on " + portName);
    return false;
}
