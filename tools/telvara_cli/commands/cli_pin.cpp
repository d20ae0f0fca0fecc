/*
 * Tells what the SIM waits for and, with --enter, hands it a PIN read from standard input. Pin
 * asks for the state first, and EnterPin goes on only when that is SIM PIN, so no try is spent on
 * a SIM that waits for something else. The modem's answers are taken apart by PinState and
 * PinRetries, which work on the text alone and give none for a line they do not know.
 */
#include "cli_pin.h"

#include <unistd.h>
#include <algorithm>

#include "answer_cutting.h"
#include "cli_errors.h"
#include "modem_error_codes.h"
#include "secret_input.h"
#include "telvara.h"

namespace {

constexpr std::size_t kLeastPinDigits = 4;
constexpr std::size_t kMostPinDigits = 8;
// TS 31.101 9.5: the PIN is blocked after three wrong presentations in a row.
constexpr int kPinTries = 3;

// The text after the prefix, blanks and quotes around it taken off.
std::string ValueAfter(std::string_view line, std::string_view prefix) {
    // The line must be known to start with the prefix: only its length is used here, and substr
    // throws when the line is shorter.
    std::string value = TrimmedLine(line.substr(prefix.size()));
    // The size check keeps a lone quote from counting as a pair. Quotes go only when they enclose
    // the whole value, so "SIM PIN",3,10 keeps its own.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

// The error result that the modem answered the last command with; none for another answer.
std::optional<ModemError> Refusal(const CliOutput& output) {
    return output.LastCause().error;
}

int EnterPin(Telvara& mm, const std::string& state, CliOutput& output) {
    if (state == "READY") {
        output.Item("pin", state);
        output.err << "telvara: the SIM needs no PIN" << std::endl;
        return kExitDone;
    }
    // Ends before the PIN is asked for, so nothing is read from standard input or sent.
    if (state != "SIM PIN")
        return output.Error("the SIM waits for " + state + ", not for its PIN" +
                            (state == "SIM PUK" ? ": it is blocked and needs its PUK" : ""));
    auto pin = ReadSecretLine(STDIN_FILENO, output.err, "PIN: ", kMostPinDigits);
    if (!pin || !IsPin(*pin)) {
        // A line of the wrong form may still be close to the real PIN, so it is wiped too. It was
        // not sent and costs no try.
        if (pin)
            Wipe(*pin);
        output.err << "telvara: the PIN (on standard input) must be " << kLeastPinDigits << " to "
                   << kMostPinDigits << " digits; nothing was sent" << std::endl;
        return kExitUsage;
    }
    const bool taken = mm.EnterPin(*pin);
    // Wiped before the result is looked at, so that no path below leaves the PIN in this string.
    Wipe(*pin);
    if (taken) {
        // Asked again because the SIM may now wait for another code; READY is assumed only when
        // the state cannot be read.
        output.Item("pin", QueryPinState(mm).value_or("READY"));
        return kExitDone;
    }
    const auto refusal = Refusal(output);  // before the questions about the cost
    // Without an error result from the modem it is not known that the SIM turned the PIN down, so
    // nothing is said of tries lost.
    if (!refusal)
        return output.Failed("the PIN was not taken");
    return output.Error("the SIM refused the PIN: " + refusal->Describe() + "; " +
                        CostOfWrongPin(mm));
}

}  // namespace

std::optional<std::string> QueryPinState(Telvara& mm) {
    std::string response;
    if (!mm.SendATCommand("AT+CPIN?", response, 1))
        return std::nullopt;
    return PinState(response);
}

// How many tries are left, where the modem says (AT+CPINR, TS 27.007 8.65); none where not.
std::optional<int> QueryPinRetries(Telvara& mm) {
    std::string response;
    if (!mm.SendATCommand("AT+CPINR=\"SIM PIN\"", response, 1))
        return std::nullopt;
    return PinRetries(response);
}

// What a wrong PIN has cost, as far as the modem tells.
std::string CostOfWrongPin(Telvara& mm) {
    // The state comes first: once the SIM asks for its PUK, a count of PIN tries no longer
    // matters.
    const auto state = QueryPinState(mm);
    if (state == "SIM PUK")
        return "the SIM is now blocked and needs its PUK";
    if (const auto left = QueryPinRetries(mm))
        return std::to_string(*left) + (*left == 1 ? " try" : " tries") +
               " left before the SIM is blocked and needs its PUK";
    // Without a count from the modem only the general rule can be told, not how many tries are
    // left.
    return "the SIM is blocked after " + std::to_string(kPinTries) +
           " wrong PINs in a row and then needs its PUK";
}

bool IsPin(std::string_view pin) {
    return pin.size() >= kLeastPinDigits && pin.size() <= kMostPinDigits &&
           std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> PinState(std::string_view line) {
    constexpr std::string_view prefix = "+CPIN:";
    if (!line.starts_with(prefix))
        return std::nullopt;
    std::string value = ValueAfter(line, prefix);
    return value.empty() ? std::nullopt : std::optional(value);
}

std::optional<int> PinRetries(std::string_view line) {
    constexpr std::string_view prefix = "+CPINR:";
    if (!line.starts_with(prefix))
        return std::nullopt;
    // For +CPINR: "SIM PIN",3,10 the commas are at 9 and 11 of the fields, so one character from
    // 10 on is taken: 3.
    const std::string fields = ValueAfter(line, prefix);
    const std::size_t first = fields.find(',');
    if (first == std::string::npos)
        return std::nullopt;
    const std::size_t second = fields.find(',', first + 1);
    // Without a second comma the length becomes huge and substr stops at the end, so SIM PIN,3
    // also gives 3.
    const auto retries = ParseInt16(fields.substr(first + 1, second - first - 1));
    if (!retries || *retries < 0)
        return std::nullopt;
    return *retries;
}

int Pin(Telvara& mm, const CliRequest& request, CliOutput& output) {
    const auto state = QueryPinState(mm);
    if (!state)
        return output.Failed("the modem did not say what the SIM waits for (AT+CPIN?)");
    if (request.enter)
        return EnterPin(mm, *state, output);
    output.Item("pin", *state);
    return kExitDone;
}
