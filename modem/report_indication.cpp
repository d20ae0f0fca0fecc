#include "report_indication.h"

#include <vector>

#include "answer_cutting.h"
#include "line_framing.h"
#include "sms_timestamp_text.h"

namespace {

using sms::Result;

Result<ReportIndication> Refused(std::string_view entry, std::string why) {
    return Result<ReportIndication>::Failure("the status report \"" +
                                             TrimmedLine(entry.substr(0, entry.find(kCrLf) + 2)) +
                                             "\" " + std::move(why));
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The fields of a line, apart by commas outside quotes, without blanks and quotes around them.
std::vector<std::string> Fields(std::string_view text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '"')
            quoted = !quoted;
        if (i < text.size() && (quoted || text[i] != ','))
            continue;
        std::string_view field = Trimmed(text.substr(start, i - start));
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
            field = field.substr(1, field.size() - 2);
        fields.emplace_back(field);
        start = i + 1;
    }
    return fields;
}

// What follows the prefix on the entry's first line.
std::string_view FieldsOf(std::string_view entry, std::string_view prefix) {
    std::string_view line = entry.substr(prefix.size(), entry.find(kCrLf) - prefix.size());
    return Trimmed(line);
}

std::optional<int> Number(const std::string& field) {
    const auto value = ParseInt16(field);
    return value && *value >= 0 ? std::optional<int>(*value) : std::nullopt;
}

Result<ReportIndication> Stored(std::string_view entry) {
    const auto fields = Fields(FieldsOf(entry, "+CDSI:"));
    const auto index = fields.size() == 2 ? Number(fields[1]) : std::nullopt;
    if (!index || fields[0].empty())
        return Refused(entry, "names no storage and index");
    return sms::Success(ReportIndication{true, {}, fields[0], *index});
}

Result<ReportIndication> OfPdu(std::string_view entry) {
    const std::size_t pduStart = entry.find(kCrLf) + kCrLf.size();
    const auto report = sms::DecodeStatusReport(TrimmedLine(entry.substr(pduStart)));
    if (!report)
        return Refused(entry, "does not read: " + report.error);
    return sms::Success(ReportIndication{false, *report, {}, 0});
}

// TS 27.005 3.4.1 text mode; <tora> 145 is the international form (TS 24.008 10.5.4.7).
Result<ReportIndication> OfText(std::string_view entry) {
    const auto f = Fields(FieldsOf(entry, "+CDS:"));
    if (f.size() != 7)
        return Refused(entry, "does not have the seven fields of text mode");
    const auto reference = Number(f[1]);
    const auto status = Number(f[6]);
    const int type = Number(f[3]).value_or(sms::kNationalType);
    sms::StatusReport report;
    report.recipient = {
        (type == sms::kInternationalType && !f[2].starts_with('+') ? "+" : "") + f[2], type};
    report.serviceCentreTime = sms::TimestampOfModemText(f[4]);
    report.dischargeTime = sms::TimestampOfModemText(f[5]);
    if (!reference || *reference > 255 || !status || *status > 255)
        return Refused(entry, "has no reference or status");
    report.messageReference = *reference;
    report.status = *status;
    return sms::Success(ReportIndication{false, report, {}, 0});
}

}  // namespace

Result<ReportIndication> CutReportIndication(std::string_view entry) {
    if (!entry.ends_with(kCrLf))
        return Refused(entry, "is cut short");
    if (entry.starts_with("+CDSI:"))
        return Stored(entry);
    if (!entry.starts_with("+CDS:"))
        return Refused(entry, "is not one");
    const bool pduFollows = entry.find(kCrLf) + kCrLf.size() < entry.size();
    return pduFollows ? OfPdu(entry) : OfText(entry);
}
