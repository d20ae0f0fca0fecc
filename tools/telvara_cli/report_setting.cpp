/*
 * Gets the modem to pass status reports on through its AT+CNMI settings. The test answer is
 * reduced to the values offered for the report field, the first preferred one among them is
 * chosen, and a set command carries it to the modem. Watching writes all five values and falls
 * back to message announcements alone; sending changes only the report field where the current
 * settings can be read, and otherwise falls back to a warning.
 */
#include "report_setting.h"

#include <algorithm>

#include "answer_fields.h"
#include "telvara.h"

namespace {

// Zero-based place of <ds>, the same in the test answer, the read answer and the command written
// back.
constexpr int kReportField = 3;  // <mode>,<mt>,<bm>,<ds>,<bfr>

// "0-2" and "0,1" alike, as TS 27.007 writes the ranges of a test answer.
std::vector<int> ValuesOfRange(const std::vector<AnswerField>& items) {
    std::vector<int> values;
    for (const auto& item : items) {
        const auto dash = item.text.find('-');
        const auto first = NumberField({item.text.substr(0, dash)});
        const auto last =
            dash == std::string::npos ? first : NumberField({item.text.substr(dash + 1)});
        // A single number is a range of itself. If either bound does not read, the condition is
        // false from the start, and value_or merely gives v a value to begin with. A reversed
        // range such as "3-1" adds nothing, and the cap at 255 keeps a huge upper bound from
        // filling the vector.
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

}  // namespace

std::vector<int> OfferedReportSettings(std::string_view testAnswer) {
    const auto fields = AnswerFields(testAnswer, "+CNMI:");
    // A line that is too short, or whose report field is not a group, counts as offering nothing,
    // just as a refused test command does.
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
    // Exactly five, because AskForReports indexes the result at kReportField and sends it back as
    // a whole command.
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
    // A refusal here, even of a value the test answer offered, goes the same way as no offer: on
    // to announcements without reports.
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
    // Either way of passing reports on, stored or direct, is left as it stands, and no set command
    // is sent.
    if (current && (*current)[kReportField] != kReportsNotPassed)
        return;
    const auto ds = ChosenReportSetting(Offered(mm), {kReportsStored, kReportsDirect});
    // Starting from the current values keeps the other four: 2,1,0,0,0 with stored reports offered
    // becomes AT+CNMI=2,1,0,2,0. The fixed list serves only when they could not be read.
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
