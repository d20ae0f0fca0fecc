/*
 * Reads and sets the modem's service centre address. The query sends its command and hands the
 * answer line to CutServiceCentre, which brings number and type into agreement where the modem
 * leaves one of them out; setting checks the number before it builds the command.
 */
#include "service_centre.h"

#include "answer_fields.h"
#include "submission_checks.h"
#include "telvara.h"

std::optional<sms::Address> CutServiceCentre(std::string_view line) {
    const auto fields = AnswerFields(line, "+CSCA:");
    if (!fields || fields->empty() || fields->size() > 2 || !fields->front().quoted)
        return std::nullopt;
    std::string number = fields->front().text;
    if (!number.empty() && !IsDialString(number))
        return std::nullopt;
    // -1 stands for a type that is missing or does not read. It fails the range check below, as
    // 300 does, and the type chosen by the leading "+" stays.
    const int type = fields->size() > 1 ? NumberField((*fields)[1]).value_or(-1) : -1;
    sms::Address centre{number,
                        number.starts_with('+') ? sms::kInternationalType : sms::kNationalType};
    if (type >= 0 && type <= 255)
        centre.type = type;
    // Some modems give an international number without its "+", which only the type tells.
    if (centre.IsInternational() && !number.empty() && !number.starts_with('+'))
        centre.text = "+" + number;
    return centre;
}

std::string SetServiceCentreCommand(const sms::Address& centre) {
    return "AT+CSCA=\"" + centre.text + "\"," + std::to_string(centre.type);
}

std::optional<sms::Address> QueryServiceCentre(EarlierTelvara& mm) {
    std::string line;
    if (!mm.SendATCommand("AT+CSCA?", line, 1))
        return std::nullopt;
    return CutServiceCentre(line);
}

// The number goes between quotes in the command, so the check has to come before
// SetServiceCentreCommand, which makes none itself.
bool SetServiceCentre(EarlierTelvara& mm, const sms::Address& centre) {
    // Only a dial string reaches the command line.
    if (!IsDialString(centre.text))
        return false;
    std::string none;
    return mm.SendATCommand(SetServiceCentreCommand(centre), none, 0);
}
