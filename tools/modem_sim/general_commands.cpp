// Commands of V.25ter and TS 27.007 that do not touch messages.
#include <cstdlib>
#include <ctime>
#include <map>

#include "message_answers.h"
#include "modem_state.h"

namespace {

using Form = AtCommand::Form;

Result Echo(Modem& modem, const AtCommand& command, Lines&) {
    if (command.argument != "" && command.argument != "0" && command.argument != "1")
        return Error();
    modem.settings.echo = command.argument == "1";
    return Ok();
}

Result Reset(Modem& modem, const AtCommand&, Lines&) {
    modem.settings = SettingsOf(modem.profile);
    return Ok();
}

// Verbose result codes are all the simulator speaks; V0 is refused.
Result Verbose(Modem&, const AtCommand& command, Lines&) {
    return command.argument == "" || command.argument == "1" ? Ok() : Error();
}

Result ErrorReporting(Modem& modem, const AtCommand& command, Lines& lines) {
    if (command.form == Form::Read) {
        lines.push_back("+CMEE: " + std::to_string(modem.settings.cmee));
        return Ok();
    }
    if (command.form == Form::Test)
        return lines.push_back("+CMEE: (0,1)"), Ok();
    const auto value = NumberOf(SplitParameters(command.argument).front());
    if (command.form != Form::Set || !value || *value < 0 || *value > 1)
        return Error();
    modem.settings.cmee = *value;
    return Ok();
}

Result SelectCharacterSet(Modem& modem, const AtCommand& command, Lines& lines) {
    if (command.form == Form::Read) {
        lines.push_back(std::string("+CSCS: \"") + CharacterSetName(modem.settings.characterSet) +
                        "\"");
        return Ok();
    }
    if (command.form == Form::Test)
        return lines.push_back(std::string("+CSCS: ") + CharacterSetList()), Ok();
    const auto parameters = SplitParameters(command.argument);
    if (command.form != Form::Set || parameters.size() != 1)
        return Error();
    const auto set = CharacterSetNamed(parameters.front().text);
    if (!set)
        return CmeError(kCmeNotSupported);
    modem.settings.characterSet = *set;
    return Ok();
}

Result SubscriberNumber(Modem& modem, const AtCommand& command, Lines& lines) {
    if (command.form == Form::Test)
        return Ok();
    if (command.form != Form::Action)
        return Error();
    if (modem.ownNumber.empty())
        return Ok();  // no number stored: OK alone
    const char* type = modem.ownNumber.starts_with("+") ? "145" : "129";
    lines.push_back("+CNUM: " + AlphaField(modem, "") + ",\"" + modem.ownNumber + "\"," + type);
    return Ok();
}

// "yy/MM/dd,hh:mm:ss" and a zone "+zz"/"-zz" that may be required.
std::optional<std::time_t> ParseClock(const std::string& text, bool zoneRequired) {
    std::tm fields{};
    int zone = 0;
    char sign = '+';
    int used = 0;
    const int read = std::sscanf(text.c_str(), "%2d/%2d/%2d,%2d:%2d:%2d%n%c%2d", &fields.tm_year,
                                 &fields.tm_mon, &fields.tm_mday, &fields.tm_hour, &fields.tm_min,
                                 &fields.tm_sec, &used, &sign, &zone);
    const bool zoned = read == 8 && (sign == '+' || sign == '-') && text.size() == used + 3u;
    if (read < 6 ||
        (read == 6 && (zoneRequired || text.size() != static_cast<std::size_t>(used))) ||
        (read > 6 && !zoned))
        return std::nullopt;
    if (fields.tm_mon < 1 || fields.tm_mon > 12 || fields.tm_mday < 1 || fields.tm_mday > 31 ||
        fields.tm_hour > 23 || fields.tm_min > 59 || fields.tm_sec > 59)
        return std::nullopt;
    fields.tm_year += 100;
    fields.tm_mon -= 1;
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

Result Clock(Modem& modem, const AtCommand& command, Lines& lines) {
    if (command.form == Form::Read) {
        lines.push_back("+CCLK: \"" + ClockText(modem.settings.clockOffset) + "\"");
        return Ok();
    }
    if (command.form == Form::Test)
        return Ok();
    const auto parameters = SplitParameters(command.argument);
    const auto time = parameters.size() == 1 && parameters.front().quoted
                          ? ParseClock(parameters.front().text, modem.profile.clockZoneRequired)
                          : std::nullopt;
    if (command.form != Form::Set || !time)
        return Error();
    modem.settings.clockOffset = std::chrono::seconds(*time - std::time(nullptr));
    return Ok();
}

}  // namespace

ModemSettings SettingsOf(const Profile& profile) {
    ModemSettings settings;
    settings.echo = profile.echo;
    settings.cmee = profile.cmee;
    return settings;
}

std::string ClockText(std::chrono::seconds offset) {
    const std::time_t now = std::time(nullptr) + offset.count();
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    const int quarters = static_cast<int>(local.tm_gmtoff / 900);
    std::snprintf(text, sizeof text, "%02d/%02d/%02d,%02d:%02d:%02d%c%02d", local.tm_year % 100,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  quarters < 0 ? '-' : '+', std::abs(quarters));
    return text;
}

// Declared in sms_commands.cpp.
Result ListMessages(Modem&, const AtCommand&, Lines&);
Result ReadMessage(Modem&, const AtCommand&, Lines&);
Result DeleteMessage(Modem&, const AtCommand&, Lines&);
Result SendMessage(Modem&, const AtCommand&, Lines&);
Result MessageFormat(Modem&, const AtCommand&, Lines&);
Result NewMessageIndication(Modem&, const AtCommand&, Lines&);

Handler HandlerOf(const std::string& name) {
    static const std::map<std::string, Handler> table{
        {"E", Echo},
        {"V", Verbose},
        {"Z", Reset},
        {"&F", Reset},
        {"+CMEE", ErrorReporting},
        {"+CSCS", SelectCharacterSet},
        {"+CNUM", SubscriberNumber},
        {"+CCLK", Clock},
        {"+CMGF", MessageFormat},
        {"+CNMI", NewMessageIndication},
        {"+CMGL", ListMessages},
        {"+CMGR", ReadMessage},
        {"+CMGD", DeleteMessage},
        {"+CMGS", SendMessage},
    };
    const auto found = table.find(name);
    return found == table.end() ? nullptr : found->second;
}
