// telvara's plain lines of a stranger's message and report, and its notes: whatever the fields
// hold, the output holds no control character but the tabs between fields and the line end,
// no DEL, C1 control or bidirectional override, and is UTF-8.
#include <cstdlib>
#include <sstream>
#include <string>

#include "cli_output.h"
#include "fuzz_input.h"
#include "sms/utf8.h"
#include "sms/visible_text.h"

namespace {

void CheckInert(const std::string& out) {
    const auto codePoints = sms::CodePointsOfUtf8(out);
    if (!codePoints)
        std::abort();
    for (const char32_t c : *codePoints)
        if (c != '\t' && c != '\n' && sms::NeedsVisibleEscape(c))
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    ShownMessage message;
    message.indexes = {input.IntInRange(0, 255)};
    message.from = input.Text(24);
    message.stamp = input.Text(24);
    message.text = input.Text(200);
    ShownReport report;
    report.recipient = input.Text(24);
    report.dischargeStamp = input.Text(24);
    report.reason = input.Text(24);
    const std::string note = input.Rest();

    std::ostringstream out, err;
    CliOutput output{out, err};
    output.Shown(message);
    output.Shown(report);
    output.Ussd(message.text);
    output.Warning(note);
    CheckInert(out.str());
    CheckInert(err.str());
    return 0;
}
