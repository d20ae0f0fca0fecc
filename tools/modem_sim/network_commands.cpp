// The radio, the SIM and the network of TS 27.007: functionality, PIN, registration, operator.
#include <algorithm>
#include <array>
#include <optional>

#include "command_handlers.h"

namespace {

using Form = AtCommand::Form;

// The one network the simulator is on: its names in the three formats of AT+COPS, and the
// cell it is in (TS 27.007 7.2: two-octet location area code and cell id in hex).
constexpr std::array<const char*, 3> kOperatorNames{"Telvara Mobile", "Telvara", "00101"};
constexpr const char* kLocationArea = "2A3B";
constexpr const char* kCellId = "0C4D";

// TS 27.007 7.2 <stat>.
constexpr int kNotRegistered = 0;
constexpr int kRegisteredHome = 1;

// A parameter that is left out, or empty without quotes, gives the fallback; a quoted empty one
// goes to NumberOf like any other text. AT+CFUN=1 has no second parameter, so its reset counts as
// 0.
std::optional<int> NumberIn(const std::vector<Parameter>& parameters, std::size_t i, int fallback) {
    if (i >= parameters.size() || (parameters[i].text.empty() && !parameters[i].quoted))
        return fallback;
    return NumberOf(parameters[i]);
}

// A missing value matches nothing, so one test covers both an unreadable number and one out of
// range, and after it the caller may dereference the value.
bool OneOf(std::optional<int> value, std::initializer_list<int> allowed) {
    return value && std::find(allowed.begin(), allowed.end(), *value) != allowed.end();
}

// +CREG and +CGREG: how much the read form tells, and the state of registration.
Result Registration(const char* prefix, int& reports, const Modem& modem, const AtCommand& command,
                    Lines& lines) {
    // `reports` refers to the caller's own setting, so +CREG and +CGREG share this code while a
    // change through one leaves the other as it was.
    const std::string name(prefix);
    // The comma adds the line first and then makes Ok() the value returned, as in the other
    // handlers here.
    if (command.form == Form::Test)
        return lines.push_back(name + ": (0-2)"), Ok();
    if (command.form == Form::Read) {
        const bool registered = Registered(modem.settings);
        std::string line = name + ": " + std::to_string(reports) + "," +
                           std::to_string(registered ? kRegisteredHome : kNotRegistered);
        // Registered with reports at 2, +CREG reads 2,1,"2A3B","0C4D"; with reports at 1 it reads
        // 1,1.
        if (reports == 2 && registered)
            line += std::string(",\"") + kLocationArea + "\",\"" + kCellId + "\"";
        return lines.push_back(line), Ok();
    }
    const auto n = NumberIn(SplitParameters(command.argument), 0, 0);
    if (command.form != Form::Set || !OneOf(n, {0, 1, 2}))
        return Error();
    reports = *n;
    return Ok();
}

// Gives the current format when none is named, and nothing when it is not 0, 1 or 2. The result is
// later used as an index into the three names of kOperatorNames, so this range must follow that
// array.
std::optional<int> OperatorFormat(const std::vector<Parameter>& parameters, int current) {
    const auto format = NumberIn(parameters, 1, current);
    return OneOf(format, {0, 1, 2}) ? format : std::nullopt;
}

}  // namespace

Result Functionality(Modem& modem, const AtCommand& command, Lines& lines) {
    if (command.form == Form::Test)
        return lines.push_back("+CFUN: (0,1,4),(0,1)"), Ok();
    if (command.form == Form::Read)
        return lines.push_back("+CFUN: " + std::to_string(modem.settings.functionality)), Ok();
    const auto parameters = SplitParameters(command.argument);
    // Read before the form is checked, so SplitParameters has to give at least one parameter even
    // for an empty argument.
    const auto fun = NumberOf(parameters.front());
    const auto reset = NumberIn(parameters, 1, 0);
    if (command.form != Form::Set || parameters.size() > 2 || !OneOf(fun, {0, 1, 4}) ||
        !OneOf(reset, {0, 1}))
        return Error();
    // <rst> 1: the modem starts afresh, with the settings of its profile.
    if (*reset == 1)
        modem.settings = SettingsOf(modem.profile);
    // Set after the reset, which would otherwise overwrite it: AT+CFUN=4,1 restores the profile's
    // settings and leaves the functionality at 4.
    modem.settings.functionality = *fun;
    return Ok();
}

Result NetworkRegistration(Modem& modem, const AtCommand& command, Lines& lines) {
    return Registration("+CREG", modem.settings.registrationReports, modem, command, lines);
}

Result GprsNetworkRegistration(Modem& modem, const AtCommand& command, Lines& lines) {
    return Registration("+CGREG", modem.settings.gprsRegistrationReports, modem, command, lines);
}

// TS 27.007 7.3: +COPS=<mode>[,<format>[,<oper>]]; mode 3 sets the format only.
Result OperatorSelection(Modem& modem, const AtCommand& command, Lines& lines) {
    ModemSettings& settings = modem.settings;
    if (command.form == Form::Test) {
        lines.push_back(std::string("+COPS: (2,\"") + kOperatorNames[0] + "\",\"" +
                        kOperatorNames[1] + "\",\"" + kOperatorNames[2] + "\"),,(0-4),(0-2)");
        return Ok();
    }
    if (command.form == Form::Read) {
        std::string line = "+COPS: " + std::to_string(settings.operatorMode);
        // Without registration the answer stops after the mode. With mode 0 and format 2 it is
        // +COPS: 0,2,"00101".
        if (Registered(settings))
            line += "," + std::to_string(settings.operatorFormat) + ",\"" +
                    kOperatorNames[settings.operatorFormat] + "\"";
        return lines.push_back(line), Ok();
    }
    const auto parameters = SplitParameters(command.argument);
    const auto mode = NumberOf(parameters.front());
    const auto format = OperatorFormat(parameters, settings.operatorFormat);
    if (command.form != Form::Set || parameters.size() > 4 || !OneOf(mode, {0, 1, 2, 3, 4}) ||
        !format)
        return Error();
    const bool manual = *mode == 1 || *mode == 4;
    // The name has to match exactly, in the format this same command selects: AT+COPS=1,2,"00101"
    // passes, while AT+COPS=1,0,"00101" is refused because format 0 is "Telvara Mobile".
    if (manual && (parameters.size() < 3 || parameters[2].text != kOperatorNames[*format]))
        return CmeError(kCmeNoNetworkService);
    // Nothing is stored before this point, so a refused command leaves both the format and the
    // mode unchanged.
    settings.operatorFormat = *format;
    // Mode 4 is stored as 1, since its operator was just found to match; mode 3 keeps the mode
    // that was there.
    if (*mode != 3)
        settings.operatorMode = manual ? 1 : *mode;
    return Ok();
}

// A profile's "answer +CSQ ..." gives the signal; without one it is not known (99).
Result SignalQuality(Modem&, const AtCommand& command, Lines& lines) {
    if (command.form == Form::Test)
        return lines.push_back("+CSQ: (0-31,99),(0-7,99)"), Ok();
    if (command.form != Form::Action)
        return Error();
    return lines.push_back("+CSQ: 99,99"), Ok();
}
