// USSD (TS 27.007 7.15): the network's answers to codes come from the profile.
#include "command_handlers.h"

namespace {
using Form = AtCommand::Form;
constexpr int kNotSupported = 4;  // <m>: the network does not support the code
}  // namespace

Result UnstructuredData(Modem& modem, const AtCommand& command, Lines& lines) {
    if (command.form == Form::Test)
        return lines.push_back("+CUSD: (0-2)"), Ok();
    if (command.form == Form::Read)
        return lines.push_back("+CUSD: 1"), Ok();
    const auto parameters = SplitParameters(command.argument);
    const auto presentation = NumberOf(parameters.front());
    if (command.form != Form::Set || !presentation || *presentation < 0 || *presentation > 2 ||
        parameters.size() > 3 || (parameters.size() > 1 && !parameters[1].quoted))
        return Error();
    // 2 ends the session; a presentation without a code only turns the answers on or off.
    if (*presentation == 2 || parameters.size() < 2)
        return Ok();
    if (!Registered(modem.settings))
        return CmeError(kCmeNoNetworkService);
    if (*presentation == 0)
        return Ok();
    const auto known = modem.profile.ussd.find(parameters[1].text);
    const std::string answer =
        "+CUSD: " +
        (known == modem.profile.ussd.end() ? std::to_string(kNotSupported) : known->second.answer);
    const bool beforeOk = known != modem.profile.ussd.end() && known->second.beforeOk;
    (beforeOk ? lines : modem.afterAnswer).push_back(answer);
    return Ok();
}
