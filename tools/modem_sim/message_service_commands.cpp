// The message service settings of TS 27.005: storage, service centre, text mode parameters.
#include <algorithm>

#include "command_handlers.h"
#include "message_answers.h"
#include "submission_checks.h"

namespace {

using Form = AtCommand::Form;

constexpr int kTypeInternational = 145;
constexpr int kTypeUnknown = 129;

// The leading plus alone decides: "+4917" gives 145, "0171" gives 129, and so does an empty
// number.
int TypeOfNumber(const std::string& number) {
    return number.starts_with("+") ? kTypeInternational : kTypeUnknown;
}

std::string UsedAndTotal(const MessageStore& store, const std::string& name) {
    return std::to_string(store.CountOf(name)) + "," + std::to_string(store.CapacityOf(name));
}

// Status reports are only read from their storage; nothing is written to or received in it.
bool TakesRole(const std::string& name, int role) {
    // Callers pass the position of the parameter, 0 to 2, so this relies on MessageStore::Read
    // being 0.
    return role == MessageStore::Read || name != "SR";
}

// With storages SM and SR, role 0 gives ("SM","SR") and roles 1 and 2 give ("SM"). The comma is
// put before each name but the first, so a skipped storage leaves no gap.
std::string OfferedList(const MessageStore& store, int role) {
    std::string list;
    for (const auto& size : store.Storages())
        if (TakesRole(size.name, role))
            list += (list.empty() ? "\"" : ",\"") + size.name + "\"";
    return "(" + list + ")";
}

// A byte-sized parameter, or the value it had when left empty.
std::optional<int> OctetOr(const std::vector<Parameter>& parameters, std::size_t i, int current) {
    // An empty result means refusal, so a parameter left out has to return a value here. `current`
    // is passed back without a range check.
    if (i >= parameters.size() || parameters[i].text.empty())
        return current;
    // Text that is no number and a number outside the byte both end as nullopt: 255 is taken, 256
    // is not.
    const auto value = NumberOf(parameters[i]);
    return value && *value >= 0 && *value <= 255 ? value : std::nullopt;
}

}  // namespace

// TS 27.005 3.2.2: <mem1> read and delete, <mem2> write and send, <mem3> receive.
Result PreferredStorage(Modem& modem, const AtCommand& command, Lines& lines) {
    MessageStore& store = modem.store;
    constexpr MessageStore::Role kRoles[] = {MessageStore::Read, MessageStore::Write,
                                             MessageStore::Receive};
    if (command.form == Form::Test)
        return lines.push_back("+CPMS: " + OfferedList(store, 0) + "," + OfferedList(store, 1) +
                               "," + OfferedList(store, 2)),
               Ok();
    if (command.form == Form::Read) {
        std::string answer;
        for (const auto role : kRoles) {
            const std::string& name = store.Chosen(role);
            // Each role adds name, used and total, as in "SM",3,20, even when two roles share one
            // storage.
            answer +=
                (answer.empty() ? "" : ",") + ("\"" + name + "\",") + UsedAndTotal(store, name);
        }
        return lines.push_back("+CPMS: " + answer), Ok();
    }
    const auto parameters = SplitParameters(command.argument);
    // One or two names are enough; the roles after them keep the storage they had.
    if (command.form != Form::Set || parameters.size() > 3)
        return Error();
    // All names are checked before the first is chosen, so a refused command changes nothing: for
    // "SM","SR" the second name fails as a write storage and <mem1> stays as it was.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (!store.Has(parameters[i].text) || !TakesRole(parameters[i].text, static_cast<int>(i)))
            return CmsError(kCmsOperationNotAllowed);
    for (std::size_t i = 0; i < parameters.size(); ++i) store.Choose(kRoles[i], parameters[i].text);
    std::string counts;
    // The answer to a set command has the counts without the names, and covers all three roles
    // even if one was given.
    for (const auto role : kRoles)
        counts += (counts.empty() ? "" : ",") + UsedAndTotal(store, store.Chosen(role));
    return lines.push_back("+CPMS: " + counts), Ok();
}

// TS 27.005 3.3.1: the service centre a message goes through; text mode needs one.
Result ServiceCentreAddress(Modem& modem, const AtCommand& command, Lines& lines) {
    std::string& centre = modem.settings.serviceCentre;
    if (command.form == Form::Test)
        return Ok();
    if (command.form == Form::Read) {
        lines.push_back("+CSCA: \"" + Field(modem, centre) + "\"," +
                        std::to_string(TypeOfNumber(centre)));
        return Ok();
    }
    const auto parameters = SplitParameters(command.argument);
    // Under UCS2 the number arrives coded and is decoded before it is checked. A failed decoding
    // leaves `number` empty, which the condition below turns into ERROR.
    const auto number = modem.settings.characterSet == CharacterSet::Ucs2
                            ? DecodeText(CharacterSet::Ucs2, parameters.front().text)
                            : parameters.front().text;
    // A type that is given is checked for its range but not stored. The read form derives it from
    // the number again, so "0171",145 reads back with 129.
    const auto type = OctetOr(parameters, 1, TypeOfNumber(number.value_or("")));
    // An empty number passes and clears the service centre; any other must be a dial string.
    if (command.form != Form::Set || parameters.size() > 2 || !number || !type ||
        (!number->empty() && !IsDialString(*number)))
        return Error();
    centre = *number;
    return Ok();
}

// TS 27.005 3.3.3: whether text mode headers carry the PDU's values too.
Result ShowTextModeParameters(Modem& modem, const AtCommand& command, Lines& lines) {
    bool& show = modem.settings.showTextHeaderValues;
    if (command.form == Form::Test)
        return lines.push_back("+CSDH: (0,1)"), Ok();
    if (command.form == Form::Read)
        return lines.push_back(std::string("+CSDH: ") + (show ? "1" : "0")), Ok();
    // An empty value counts as 0 and switches the values off.
    const auto value = OctetOr(SplitParameters(command.argument), 0, 0);
    // OctetOr lets 2 to 255 through, so the upper limit of this setting is checked here.
    if (command.form != Form::Set || !value || *value > 1)
        return Error();
    show = *value == 1;
    return Ok();
}

// TS 27.005 3.3.2: <fo>,<vp>,<pid>,<dcs> of messages sent in text mode; empty ones stay.
Result SetTextModeParameters(Modem& modem, const AtCommand& command, Lines& lines) {
    TextModeParameters& set = modem.settings.textModeParameters;
    if (command.form == Form::Test)
        return Ok();
    if (command.form == Form::Read) {
        // The validity is already kept in the form the line shows, quotes included, so it is
        // printed unchanged.
        lines.push_back("+CSMP: " + std::to_string(set.firstOctet) + "," + set.validity + "," +
                        std::to_string(set.protocol) + "," + std::to_string(set.coding));
        return Ok();
    }
    const auto parameters = SplitParameters(command.argument);
    // The four values are worked out before any is stored, so one bad value leaves the whole set
    // as it was. AT+CSMP=,,0,8 changes the last two and keeps the first two.
    const auto firstOctet = OctetOr(parameters, 0, set.firstOctet);
    const bool quotedValidity = parameters.size() > 1 && parameters[1].quoted;
    // A quoted validity is a time, not a byte, so a 0 takes its place to pass the check below. The
    // 0 for an empty one is not stored either.
    const auto validity = quotedValidity ? std::optional<int>(0) : OctetOr(parameters, 1, 0);
    const auto protocol = OctetOr(parameters, 2, set.protocol);
    const auto coding = OctetOr(parameters, 3, set.coding);
    if (command.form != Form::Set || parameters.size() > 4 || !firstOctet || !validity ||
        !protocol || !coding)
        return Error();
    set.firstOctet = *firstOctet;
    // An empty unquoted validity keeps the old one. A quoted one gets its quotes back, since they
    // tell a time from a number when it is read later.
    if (parameters.size() > 1 && (quotedValidity || !parameters[1].text.empty()))
        set.validity = quotedValidity ? "\"" + parameters[1].text + "\"" : parameters[1].text;
    set.protocol = *protocol;
    set.coding = *coding;
    return Ok();
}
