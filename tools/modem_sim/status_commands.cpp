// What tools ask of a modem's state besides messages: packet service attach (TS 27.007 10.1.9),
// calling line identification (7.6), cellular result codes (6.11) and the battery (8.4).
#include "command_handlers.h"

namespace {

using Form = AtCommand::Form;

std::optional<int> SoleFlag(const AtCommand& command) {
    const auto parameters = SplitParameters(command.argument);
    const auto value = parameters.size() == 1 ? NumberOf(parameters.front()) : std::nullopt;
    return value && (*value == 0 || *value == 1) ? value : std::nullopt;
}

// A setting of 0 or 1 (+CLIP, +CRC): its test form, its read form with `readSuffix` after the
// value, and its set form.
Result FlagSetting(const AtCommand& command, Lines& lines, const std::string& name, int& value,
                   const std::string& readSuffix = {}) {
    if (command.form == Form::Test)
        return lines.push_back(name + ": (0,1)"), Ok();
    if (command.form == Form::Read)
        return lines.push_back(name + ": " + std::to_string(value) + readSuffix), Ok();
    const auto flag = command.form == Form::Set ? SoleFlag(command) : std::nullopt;
    if (!flag)
        return Error();
    value = *flag;
    return Ok();
}

}  // namespace

// Attached while the modem is registered and nobody detached it.
Result PacketAttach(Modem& modem, const AtCommand& command, Lines& lines) {
    ModemSettings& settings = modem.settings;
    if (command.form == Form::Test)
        return lines.push_back("+CGATT: (0,1)"), Ok();
    if (command.form == Form::Read) {
        const bool attached = settings.packetAttached && Registered(settings);
        return lines.push_back(std::string("+CGATT: ") + (attached ? "1" : "0")), Ok();
    }
    const auto attach = command.form == Form::Set ? SoleFlag(command) : std::nullopt;
    if (!attach)
        return Error();
    if (*attach == 1 && !Registered(settings))
        return CmeError(kCmeNoNetworkService);
    settings.packetAttached = *attach == 1;
    return Ok();
}

// +CLIP: <n> as set, and <m> 1: the network gives the caller's number.
Result CallingLineIdentification(Modem& modem, const AtCommand& command, Lines& lines) {
    return FlagSetting(command, lines, "+CLIP", modem.settings.callingLineIdentification, ",1");
}

// +CRC: 1 asks for "+CRING: <type>" instead of RING; no call ever comes.
Result CellularResultCodes(Modem& modem, const AtCommand& command, Lines& lines) {
    return FlagSetting(command, lines, "+CRC", modem.settings.cellularResultCodes);
}

// On mains, fully charged; a profile's "answer +CBC ..." says otherwise.
Result BatteryCharge(Modem&, const AtCommand& command, Lines& lines) {
    if (command.form == Form::Test)
        return lines.push_back("+CBC: (0-3),(0-100)"), Ok();
    if (command.form != Form::Action)
        return Error();
    return lines.push_back("+CBC: 0,100"), Ok();
}
