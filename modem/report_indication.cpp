/*
 * Turns one entry of the report queue into a ReportIndication or a refusal that quotes the entry.
 * CutReportIndication first makes sure of the closing CR LF, which the helpers rely on to find the
 * end of the first line, then picks the reader by prefix and by whether a second line follows.
 * Stored gives only the place of a report, while OfPdu and OfText fill in the report itself.
 */
#include "report_indication.h"

#include <vector>

#include "answer_cutting.h"
#include "answer_fields.h"
#include "line_framing.h"
#include "sms/timestamp_text.h"

namespace {

using sms::Result;

Result<ReportIndication> Refused(std::string_view entry, std::string why) {
    return Result<ReportIndication>::Failure("the status report \"" +
                                             TrimmedLine(entry.substr(0, entry.find(kCrLf) + 2)) +
                                             "\" " + std::move(why));
}

// The first line's fields after the prefix; none when they do not read.
std::vector<AnswerField> FirstLineFields(std::string_view entry, std::string_view prefix) {
    // Unreadable fields become an empty vector, which the callers' checks on the field count
    // refuse.
    auto fields = AnswerFields(entry.substr(0, entry.find(kCrLf)), prefix);
    return fields ? std::move(*fields) : std::vector<AnswerField>();
}

// None for a number above 255 as well as for a field that is no number; OfText has to tell the two
// apart for the type of address.
std::optional<int> Octet(const AnswerField& field) {
    const auto value = NumberField(field);
    return value && *value <= 255 ? value : std::nullopt;
}

Result<ReportIndication> Stored(std::string_view entry) {
    const auto fields = FirstLineFields(entry, "+CDSI:");
    const auto index = fields.size() == 2 ? NumberField(fields[1]) : std::nullopt;
    if (!index || fields[0].text.empty())
        return Refused(entry, "names no storage and index");
    return sms::Success(ReportIndication{true, {}, fields[0].text, *index});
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
    const auto f = FirstLineFields(entry, "+CDS:");
    if (f.size() != 7)
        return Refused(entry, "does not have the seven fields of text mode");
    const auto reference = Octet(f[1]);
    const auto status = Octet(f[6]);
    // <tora> is an octet; an empty one is the national form.
    const auto typeOctet = Octet(f[3]);
    // A number that Octet turned down is out of range, such as 300, and refuses the entry; a field
    // with no number falls through to the national type.
    if (!typeOctet && NumberField(f[3]))
        return Refused(entry, "has a type of address that is not an octet");
    const int type = typeOctet.value_or(sms::kNationalType);
    const std::string& number = f[2].text;
    sms::StatusReport report;
    // The "+" is added only where the type alone tells it: 15550000000 with 145 becomes
    // +15550000000, and a number that has its "+" keeps just the one.
    report.recipient = {
        (type == sms::kInternationalType && !number.starts_with('+') ? "+" : "") + number, type};
    report.serviceCentreTime = sms::TimestampOfModemText(f[4].text);
    report.dischargeTime = sms::TimestampOfModemText(f[5].text);
    if (!reference || !status)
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
    // Text after the first CR LF is the PDU: "+CDS: 24" and its CR LF take 10 characters, so a
    // longer entry goes to OfPdu.
    const bool pduFollows = entry.find(kCrLf) + kCrLf.size() < entry.size();
    return pduFollows ? OfPdu(entry) : OfText(entry);
}
