// The SIM's PIN: AT+CPIN (TS 27.007 8.3) and AT+CPINR (8.65), and what a locked SIM refuses.
#include <set>

#include "command_handlers.h"

namespace {

using Form = AtCommand::Form;

// What the modem does without the SIM: its own settings, identity and radio.
const std::set<std::string>& CommandsWithoutSim() {
    // +CPIN has to be in this set: SimRefusal would otherwise refuse the very command that unlocks
    // the SIM. The match is exact, so names stand here in upper case and without "AT".
    static const std::set<std::string> names{
        "E",     "V",    "Z",     "&F",    "I",     "+CMEE", "+CPIN", "+CPINR", "+CFUN", "+CSCS",
        "+CCLK", "+CSQ", "+CBC", "+CGMI", "+CGMM", "+CGMR", "+CGSN", "+GMI",  "+GMM",   "+GMR",  "+GSN"};
    return names;
}

// After one wrong PIN the line is "+CPINR: SIM PIN,2,3": tries left, then tries in full.
std::string RetriesLine(const char* code, int left, int tries) {
    return std::string("+CPINR: ") + code + "," + std::to_string(left) + "," +
           std::to_string(tries);
}

}  // namespace

// An empty result lets the command go on. The name is looked up before the state, so the listed
// commands pass even when the SIM is blocked for good.
std::optional<Result> SimRefusal(const Modem& modem, const std::string& name) {
    if (CommandsWithoutSim().contains(name))
        return std::nullopt;
    switch (modem.sim.CurrentState()) {
        case SimCard::State::Ready:
            return std::nullopt;
        case SimCard::State::Pin:
            return CmeError(kCmeSimPinRequired);
        case SimCard::State::Puk:
            return CmeError(kCmeSimPukRequired);
        default:
            return CmeError(kCmeSimFailure);
    }
}

// +CPIN=<pin> while the SIM wants its PIN; +CPIN=<puk>,<newpin> once it wants its PUK.
Result EnterPin(Modem& modem, const AtCommand& command, Lines& lines) {
    SimCard& sim = modem.sim;
    if (command.form == Form::Test)
        return Ok();
    if (command.form == Form::Read)
        return lines.push_back(std::string("+CPIN: ") + sim.Code()), Ok();
    const auto parameters = SplitParameters(command.argument);
    // One or two parameters pass here; which of the two counts is right depends on the state
    // below.
    if (command.form != Form::Set || parameters.size() > 2)
        return Error();
    switch (sim.CurrentState()) {
        case SimCard::State::Ready:
            return CmeError(kCmeOperationNotAllowed);
        case SimCard::State::Pin:
            // A PUK with a new PIN is refused here before it reaches the SIM, so it costs no PIN
            // try.
            if (parameters.size() != 1)
                return CmeError(kCmeOperationNotAllowed);
            // The third wrong PIN still answers incorrect password; only the next command meets
            // the Puk state.
            return sim.EnterPin(parameters[0].text) ? Ok() : CmeError(kCmeIncorrectPassword);
        case SimCard::State::Puk:
            // A lone PIN sent now is told that the PUK is wanted, and no PUK try is spent.
            if (parameters.size() != 2)
                return CmeError(kCmeSimPukRequired);
            return sim.EnterPuk(parameters[0].text, parameters[1].text)
                       ? Ok()
                       : CmeError(kCmeIncorrectPassword);
        default:
            return CmeError(kCmeSimFailure);
    }
}

// The tries left: +CPINR="SIM PIN" or "SIM PUK" for one, +CPINR for both.
Result PinRetries(Modem& modem, const AtCommand& command, Lines& lines) {
    if (command.form == Form::Test)
        return Ok();
    if (command.form == Form::Read)
        return Error();
    const auto parameters = SplitParameters(command.argument);
    // An empty code stands for both lines below, whether the command came without a parameter or
    // with an empty first one.
    const std::string code =
        command.form == Form::Set && !parameters.empty() ? parameters[0].text : "";
    if (code.empty() || code == "SIM PIN")
        lines.push_back(RetriesLine("SIM PIN", modem.sim.PinTriesLeft(), SimCard::kPinTries));
    if (code.empty() || code == "SIM PUK")
        lines.push_back(RetriesLine("SIM PUK", modem.sim.PukTriesLeft(), SimCard::kPukTries));
    // A name other than the two adds no line, which is how it is noticed; lines must therefore
    // come in empty.
    return lines.empty() ? CmeError(kCmeOperationNotAllowed) : Ok();
}
