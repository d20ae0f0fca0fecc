// telvara --json of a stranger's message and report: whatever the fields hold, each item is
// one line of valid JSON.
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <string>

#include "cli_json.h"
#include "fuzz_input.h"

namespace {

// Cuts one input into the fields of a message and a report, turns each into a JSON line and has Qt
// parse it back, aborting unless the result is an object.
void CheckLine(const std::string& line) {
    // The first newline must also be the last character: "{}\n" has size 3 and its newline at 2,
    // while a raw newline from a field would be found earlier.
    if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1)
        std::abort();
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    ShownMessage message;
    message.indexes = {input.IntInRange(0, 255)};
    message.from = input.Text(24);
    message.time = input.Text(32);
    message.rawTime = input.Text(24);
    message.text = input.Text(200);
    ShownReport report;
    report.recipient = input.Text(24);
    report.reason = input.Text(24);
    report.dischargeTime = input.Text(32);
    report.rawDischargeTime = input.Rest();
    CheckLine(JsonLine(MessageJson(message)));
    CheckLine(JsonLine(ReportJson(report)));
    return 0;
}
