/*
 * Builds a status report when a message is sent, holds it in the modem's `dueReports` until its
 * time comes, then hands it over as the report setting says at that moment. OweReport fills the
 * queue, NextReportDue tells how long a caller may wait, and DeliverDueReports empties what is
 * due. The results go to `afterAnswer` as unsolicited lines, or into the "SR" storage with a line
 * that gives the index.
 */
#include "status_reports.h"

#include <algorithm>

#include "modem_clock.h"
#include "sms/address.h"
#include "sms/timestamp_text.h"

namespace {

constexpr int kReportFirstOctet = 0x06;  // SMS-STATUS-REPORT, no more messages waiting
constexpr int kTypeInternational = 145;
constexpr int kTypeUnknown = 129;

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// TS 27.005 3.4.1 text mode: +CDS: <fo>,<mr>,[<ra>],[<tora>],<scts>,<dt>,<st>
std::string TextModeLine(const sms::StatusReport& r) {
    const bool international = r.recipient.IsInternational();
    return "+CDS: " + std::to_string(kReportFirstOctet) + "," + std::to_string(r.messageReference) +
           "," + Quoted(r.recipient.text) + "," +
           std::to_string(international ? kTypeInternational : kTypeUnknown) + "," +
           Quoted(r.serviceCentreTime.ModemText()) + "," + Quoted(r.dischargeTime.ModemText()) +
           "," + std::to_string(r.status);
}

void PassOn(Modem& modem, const sms::StatusReport& report, const sms::EncodedPdu& pdu) {
    // The PDU form is one entry with the line break inside, so that nothing can come between the
    // header and its hex digits.
    modem.afterAnswer.push_back(modem.settings.textMode
                                    ? TextModeLine(report)
                                    : "+CDS: " + std::to_string(pdu.length) + "\r\n" + pdu.hex);
}

void Deliver(Modem& modem, const sms::StatusReport& report) {
    const auto pdu = sms::EncodeStatusReport(report);
    // With setting 0 the report is dropped for good, as it is when it cannot be encoded.
    if (!pdu || modem.settings.reportSetting == 0)
        return;
    if (modem.settings.reportSetting == 2) {
        StoredMessage stored{"REC UNREAD", report.recipient.text,
                             "",           report.serviceCentreTime.ModemText(),
                             false,        "",
                             pdu->hex};
        // Index 0 means full or no such storage, which the Has test below tells apart: a full "SR"
        // loses the report, while a modem without "SR" gets it as a +CDS line instead.
        if (const int index = modem.store.AddInto("SR", std::move(stored))) {
            modem.afterAnswer.push_back("+CDSI: \"SR\"," + std::to_string(index));
            return;
        }
        if (modem.store.Has("SR"))
            return;  // a full report storage takes no more
    }
    PassOn(modem, report, *pdu);
}

}  // namespace

void OweReport(Modem& modem, int reference, const std::string& to, bool delivered) {
    sms::StatusReport report;
    report.messageReference = reference;
    // Text that does not parse as an address is kept as it stands, with the national type, so the
    // report still names a recipient.
    report.recipient = sms::AddressOfText(to).value.value_or(sms::Address{to, sms::kNationalType});
    report.serviceCentreTime = sms::TimestampOfModemText(ClockText(ComputerClock()));
    report.dischargeTime = report.serviceCentreTime;
    report.status = delivered ? modem.profile.reportDelivered : modem.profile.reportNobody;
    // The delay runs on the steady clock, so setting the computer's clock does not shift it,
    // unlike the times in the report.
    modem.dueReports.push_back(
        {report, std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(modem.profile.reportDelayMs)});
}

void DeliverDueReports(Modem& modem, std::chrono::steady_clock::time_point now) {
    auto& owed = modem.dueReports;
    for (const auto& report : owed)
        if (report.due <= now)
            Deliver(modem, report.report);
    // Uses the same `now` as the loop above, so exactly the reports that were handed over are
    // removed.
    std::erase_if(owed, [&](const DueReport& report) { return report.due <= now; });
}

std::optional<std::chrono::steady_clock::time_point> NextReportDue(const Modem& modem) {
    std::optional<std::chrono::steady_clock::time_point> next;
    for (const auto& report : modem.dueReports)
        next = std::min(next.value_or(report.due), report.due);
    return next;
}
