// The identity queries of TS 27.007 5.1 to 5.6 and V.25ter 6.1.
#include <map>

#include "command_handlers.h"

namespace {

using Form = AtCommand::Form;

// A test SIM on the test network 001-01 (TS 23.003 2.2: MCC, MNC, then the subscriber).
constexpr const char* kImsi = "001010123456789";

// V.25ter's +GMI, +GMM, +GMR and +GSN ask what TS 27.007's +CG forms ask.
const std::string& TwentySevenSevenName(const std::string& name) {
    static const std::map<std::string, std::string> aliases{
        {"+GMI", "+CGMI"}, {"+GMM", "+CGMM"}, {"+GMR", "+CGMR"}, {"+GSN", "+CGSN"}};
    const auto alias = aliases.find(name);
    return alias == aliases.end() ? name : alias->second;
}

}  // namespace

// The answer is the profile's ("answer +CGMI ..."); a profile's own answer to a V.25ter name
// is taken before this handler runs.
Result Identity(Modem& modem, const AtCommand& command, Lines& lines) {
    if (command.form == Form::Test)
        return Ok();
    const auto answer = modem.profile.answers.find(TwentySevenSevenName(command.name));
    if (command.form != Form::Action || answer == modem.profile.answers.end())
        return Error();
    lines = answer->second;
    return Ok();
}

Result SubscriberIdentity(Modem&, const AtCommand& command, Lines& lines) {
    if (command.form == Form::Test)
        return Ok();
    if (command.form != Form::Action)
        return Error();
    lines.push_back(kImsi);
    return Ok();
}
