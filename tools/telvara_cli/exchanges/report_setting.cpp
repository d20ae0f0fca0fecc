/*
 * Reads and writes the AT+CNMI and AT+CSMP settings that decide whether status reports are asked
 * for and how they are passed on. The functions that parse an answer send nothing themselves;
 * those that send ask which <ds> values the modem offers, take the first in their own order of
 * preference and write all five values in one command. The text mode request is a scoped change:
 * its constructor sets the bit and its destructor sends the earlier parameters again.
 */
#include "report_setting.h"

#include <algorithm>

#include "answer_fields.h"
#include "telvara.h"

namespace {

// Counted from 0: in "2,1,0,2,0" it is the second 2.
constexpr int kReportField = 3;  // <mode>,<mt>,<bm>,<ds>,<bfr>

// "0-2" and "0,1" alike, as TS 27.007 writes the ranges of a test answer.
std::vector<int> ValuesOfRange(const std::vector<AnswerField>& items) {
    std::vector<int> values;
    for (const auto& item : items) {
        const auto dash = item.text.find('-');
        // Without a dash the whole text is the first value and serves as the last too: "1" gives 1
        // alone, "0-2" gives 0, 1 and 2.
        const auto first = NumberField({item.text.substr(0, dash)});
        const auto last =
            dash == std::string::npos ? first : NumberField({item.text.substr(dash + 1)});
        // Runs only when both ends read as numbers; value_or just gives `v` a start when the first
        // did not. The stop at 255 keeps a huge upper end from filling the vector.
        for (int v = first.value_or(1); first && last && v <= *last && v <= 255; ++v)
            values.push_back(v);
    }
    return values;
}

std::string CnmiCommand(const std::vector<int>& values) {
    std::string command = "AT+CNMI=";
    for (std::size_t i = 0; i < values.size(); ++i)
        command += (i ? "," : "") + std::to_string(values[i]);
    return command;
}

std::vector<int> Offered(Telvara& mm) {
    std::string answer;
    return mm.SendATCommand("AT+CNMI=?", answer, 1) ? OfferedReportSettings(answer)
                                                    : std::vector<int>();
}

// TS 23.040 9.2.3.5: TP-Status-Report-Request, bit 5 of the first octet of an SMS-SUBMIT.
constexpr int kStatusReportRequest = 0x20;

}  // namespace

std::string CsmpCommandOf(std::string_view readAnswer, int setBits) {
    const auto fields = AnswerFields(readAnswer, "+CSMP:");
    const auto firstOctet =
        fields && fields->size() == 4 ? NumberField(fields->front()) : std::nullopt;
    if (!firstOctet || *firstOctet > 255)
        return {};
    // With 0x20 to set, 17 becomes 49, so "+CSMP: 17,167,0,0" gives "AT+CSMP=49,167,0,0". With 0
    // the octet stays as read.
    std::string command = "AT+CSMP=" + std::to_string(*firstOctet | setBits);
    for (std::size_t i = 1; i < fields->size(); ++i) {
        const AnswerField& field = (*fields)[i];
        command += field.quoted ? ",\"" + field.text + "\"" : "," + field.text;
    }
    return command;
}

TextModeReportRequest::TextModeReportRequest(Telvara& mm) : mm_(mm) {
    std::string answer;
    if (!mm_.SendATCommand("AT+CSMP?", answer, 1))
        return;
    // Setting no bits gives the command that restores what the modem has now. It has to be built
    // from the answer before the change is sent.
    earlier_ = CsmpCommandOf(answer, 0);
    const std::string asking = CsmpCommandOf(answer, kStatusReportRequest);
    std::string none;
    asked_ = !asking.empty() && mm_.SendATCommand(asking, none, 0);
}

TextModeReportRequest::~TextModeReportRequest() {
    std::string none;
    // Without an accepted change there is nothing to restore. The modem is used here once more, so
    // it must outlive this object.
    if (asked_)
        mm_.SendATCommand(earlier_, none, 0);
}

std::vector<int> OfferedReportSettings(std::string_view testAnswer) {
    const auto fields = AnswerFields(testAnswer, "+CNMI:");
    // An answer with fewer than four fields, or whose fourth is not a group in brackets, offers
    // nothing.
    if (!fields || fields->size() <= kReportField || !(*fields)[kReportField].group)
        return {};
    const auto items = FieldsOf((*fields)[kReportField].text);
    return items ? ValuesOfRange(*items) : std::vector<int>();
}

std::optional<int> ChosenReportSetting(const std::vector<int>& offered,
                                       const std::vector<int>& preferred) {
    for (const int setting : preferred)
        if (std::find(offered.begin(), offered.end(), setting) != offered.end())
            return setting;
    return std::nullopt;
}

std::optional<std::vector<int>> CurrentIndicationSettings(std::string_view readAnswer) {
    const auto fields = AnswerFields(readAnswer, "+CNMI:");
    if (!fields || fields->size() != 5)
        return std::nullopt;
    std::vector<int> values;
    for (const auto& field : *fields) {
        const auto value = NumberField(field);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    return values;
}

bool AskForMessagesAndReports(Telvara& mm, CliOutput& output) {
    const auto ds = ChosenReportSetting(Offered(mm), {kReportsDirect, kReportsStored});
    std::string none;
    // When no setting is offered or this command is refused, the plain message indication below is
    // tried, so that messages are announced even without reports.
    if (ds && mm.SendATCommand(CnmiCommand({2, 1, 0, *ds, 0}), none, 0))
        return true;
    if (!mm.SetNewMessageIndication(1))
        return false;
    output.Warning("the modem does not pass status reports on (AT+CNMI): watch shows none");
    return true;
}

void AskForReports(Telvara& mm, CliOutput& output) {
    std::string answer;
    const auto current =
        mm.SendATCommand("AT+CNMI?", answer, 1) ? CurrentIndicationSettings(answer) : std::nullopt;
    const auto ds = ChosenReportSetting(Offered(mm), {kReportsStored, kReportsDirect});
    if (current && ds && (*current)[kReportField] == *ds)
        return;
    // Only <ds> is changed in what the modem told: "2,1,0,0,0" becomes "2,1,0,2,0" for stored
    // reports. The fallback is used when its answer did not read.
    auto values = current.value_or(std::vector<int>{2, 0, 0, 0, 0});
    std::string none;
    if (ds) {
        values[kReportField] = *ds;
        if (mm.SendATCommand(CnmiCommand(values), none, 0))
            return;
    }
    output.Warning(
        "the modem does not pass status reports on (AT+CNMI): the network's report "
        "reaches nobody");
}
