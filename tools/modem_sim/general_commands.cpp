// Commands of V.25ter and TS 27.007 that do not touch messages.
#include <map>

#include "command_handlers.h"
#include "message_answers.h"

namespace {

using Form = AtCommand::Form;

// A bare "E" counts as "E0" and turns the echo off.
Result Echo(Modem& modem, const AtCommand& command, Lines&) {
    if (command.argument != "" && command.argument != "0" && command.argument != "1")
        return Error();
    modem.settings.echo = command.argument == "1";
    return Ok();
}

// Serves both "Z" and "&F". The settings are replaced as a whole, so a character set or clock
// chosen since is lost; the rest of the modem's state is not touched here.
Result Reset(Modem& modem, const AtCommand&, Lines&) {
    modem.settings = SettingsOf(modem.profile);
    return Ok();
}

// Verbose result codes are all the simulator speaks; V0 is refused.
Result Verbose(Modem&, const AtCommand& command, Lines&) {
    // A bare "V" is accepted like "V1".
    return command.argument == "" || command.argument == "1" ? Ok() : Error();
}

// The level set here is what selects between a plain error, a number and words.
Result ErrorReporting(Modem& modem, const AtCommand& command, Lines& lines) {
    if (command.form == Form::Read) {
        lines.push_back("+CMEE: " + std::to_string(modem.settings.cmee));
        return Ok();
    }
    if (command.form == Form::Test)
        return lines.push_back("+CMEE: (0-2)"), Ok();
    // front() is valid even for a bare "+CMEE", whose empty argument gives one empty parameter;
    // that is no number and ends in the error below.
    const auto value = NumberOf(SplitParameters(command.argument).front());
    // NumberOf lets negative numbers through, so both ends of the range are checked.
    if (command.form != Form::Set || !value || *value < 0 || *value > 2)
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
    // Only the text is compared, so the name is taken with or without quotes, but in upper case.
    const auto set = CharacterSetNamed(parameters.front().text);
    // A well-formed command with an unknown set gets a CME error, unlike the malformed ones above,
    // which get the plain error.
    if (!set)
        return CmeError(kCmeNotSupported);
    // Takes effect for what is converted after this; the name itself was compared as it came,
    // without conversion.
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
    // The type of address goes with the "+": 145 marks an international number, 129 one of unknown
    // type.
    const char* type = modem.ownNumber.starts_with("+") ? "145" : "129";
    lines.push_back("+CNUM: " + AlphaField(modem, "") + ",\"" + modem.ownNumber + "\"," + type);
    return Ok();
}

Result Clock(Modem& modem, const AtCommand& command, Lines& lines) {
    if (command.form == Form::Read) {
        lines.push_back("+CCLK: \"" + ClockText(modem.settings.clock) + "\"");
        return Ok();
    }
    if (command.form == Form::Test)
        return Ok();
    // The clock text has a comma between date and time. Quotes keep it in one parameter; without
    // them it would split in two and be refused.
    const auto parameters = SplitParameters(command.argument);
    const auto clock = parameters.size() == 1 && parameters.front().quoted
                           ? ClockOfText(parameters.front().text, modem.profile.clockZoneRequired,
                                         modem.settings.clock)
                           : std::nullopt;
    // A bare "+CCLK" ends here too: its single empty parameter is not quoted, so there is no
    // clock.
    if (command.form != Form::Set || !clock)
        return Error();
    // Assigned only after the whole text was accepted, so a refused command leaves the old clock.
    modem.settings.clock = *clock;
    return Ok();
}

}  // namespace

// Builds the settings from the profile on top of the defaults of ModemSettings. What is not
// assigned here, such as the character set, therefore returns to its default on a reset.
ModemSettings SettingsOf(const Profile& profile) {
    ModemSettings settings;
    settings.echo = profile.echo;
    // Without indications in the profile, mode and mt keep their defaults.
    if (profile.indications) {
        settings.indicationMode = 2;
        settings.indicationMt = 1;
    }
    settings.cmee = profile.cmee;
    settings.serviceCentre = profile.serviceCentre;
    // Read anew at each call, so a reset also undoes a clock set by "+CCLK".
    settings.clock = ComputerClock();
    return settings;
}

// Names have to come as ParseCommandLine writes them, in upper case and with the leading "+" or
// "&". The table is built on the first call and kept for later ones.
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
        {"+CPMS", PreferredStorage},
        {"+CSCA", ServiceCentreAddress},
        {"+CSDH", ShowTextModeParameters},
        {"+CSMP", SetTextModeParameters},
        {"+CFUN", Functionality},
        {"+CPIN", EnterPin},
        {"+CPINR", PinRetries},
        {"+CREG", NetworkRegistration},
        {"+CGREG", GprsNetworkRegistration},
        {"+COPS", OperatorSelection},
        {"+CSQ", SignalQuality},
        {"+CUSD", UnstructuredData},
        {"+CGMI", Identity},
        {"+CGMM", Identity},
        {"+CGMR", Identity},
        {"+CGSN", Identity},
        {"+GMI", Identity},
        {"+GMM", Identity},
        {"+GMR", Identity},
        {"+GSN", Identity},
        {"+CIMI", SubscriberIdentity},
        {"+CPBS", PhonebookStorage},
        {"+CPBR", PhonebookRead},
        {"+CPBW", PhonebookWrite},
        {"+CPBF", PhonebookFind},
        {"+CGATT", PacketAttach},
        {"+CLIP", CallingLineIdentification},
        {"+CRC", CellularResultCodes},
        {"+CBC", BatteryCharge},
    };
    const auto found = table.find(name);
    // A null handler stands for an unknown command; the caller has to check for it before calling.
    return found == table.end() ? nullptr : found->second;
}
