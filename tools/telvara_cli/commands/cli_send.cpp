#include "cli_send.h"

#include <optional>

#include "answer_cutting.h"
#include "cli_errors.h"
#include "cli_pdu_mode.h"
#include "cli_send_plan.h"
#include "cli_send_retry.h"
#include "com_port_name.h"
#include "pdu_answer_cutting.h"
#include "report_indication.h"
#include "report_setting.h"
#include "reference_count.h"
#include "sent_journal.h"
#include "sent_parts.h"
#include "telvara.h"
// (Qt after the driver's headers)
#include "qt_event_pump.h"

namespace {

void Pause(std::chrono::milliseconds pause) {
    ProgramEventPump().PumpUntil([] { return false; }, EventPump::Clock::now() + pause);
}

SendTry TryWithRetries(Telvara& mm, const CliRequest& request, CliOutput& output,
                       const std::function<bool()>& send) {
    const RetryPlan plan{request.retries,
                         Milliseconds(request.retryPause)};
    return SendWithRetries(
        plan, output,
        [&] {
            return SendTry{send(), mm.LastExchangeEnd()};
        },
        Pause);
}

// Why `what` ("the message", "part 2/3") did not go.
int TellNotSent(const std::string& what, const SendTry& last, CliOutput& output) {
    FailureCause cause = output.LastCause();
    // The bytes heard last may answer the switch back to text mode after a PDU send, not the
    // send itself: a send without a final result had no answer.
    if (cause.words.empty() && last.end.finalResult.empty())
        cause = CauseOfFailure(last.end);
    if (!last.end.sendReport.empty())
        return output.Failed("the modem gave a reference (" + TrimmedLine(last.end.sendReport) +
                                 ") but did not end the send with OK, so " + what +
                                 " may have gone out",
                             cause);
    // No final answer at all: the modem may have taken the text and sent it.
    if (last.end.finalResult.empty())
        return output.Failed("the modem did not answer the send of " + what +
                                 ", so it may have gone out",
                             cause);
    return output.Failed(cause.Refused() ? "the network refused " + what : what + " was not sent",
                         cause);
}

std::string PartName(std::size_t part, std::size_t count) {
    return std::to_string(part) + "/" + std::to_string(count);
}

std::int64_t UtcNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// What a send did, told as it goes, and with --report the parts kept for watch to match
// their reports to.
class SendRecord {
public:
    // `tellParts`: a line for each part with its reference, as PDU mode gives them; text mode
    // tells the reference only when a report was asked for.
    SendRecord(const CliRequest& request, std::size_t parts, bool tellParts, CliOutput& output)
        : request_(request),
          tellParts_(tellParts || request.report),
          output_(output),
          journal_(SentJournal::PathFor(ComPortDevice(request.port))),
          result_{request.args[0], static_cast<int>(parts), {}, request.report, false} {}

    void PartWent(std::optional<int> reference) {
        result_.references.push_back(reference);
        const auto part = result_.references.size();
        if (tellParts_)
            output_.SentPart(part, result_.parts, reference);
        if (request_.report && reference)
            Keep({*reference, result_.to, UtcNow(), static_cast<int>(part), result_.parts});
    }
    int Done() {
        result_.sent = true;
        output_.Sent(result_);
        return kExitDone;
    }
    // The parts that went, told before why the others did not.
    int NotDone(int status) {
        if (output_.json)
            output_.Sent(result_);
        return status;
    }

private:
    void Keep(const SentPart& part) {
        auto parts = RecentParts(journal_.Load(), part.sentAt);
        parts.push_back(part);
        std::string error;
        if (!journal_.Save(parts, error))
            output_.Warning(error + "; watch cannot tell which send a report is about");
    }

    const CliRequest& request_;
    const bool tellParts_;
    CliOutput& output_;
    SentJournal journal_;
    SendResult result_;
};

int SendInTextMode(Telvara& mm, const CliRequest& request, const SendPlan& plan,
                   CliOutput& output) {
    if (!mm.SetCharacterSet("PCCP437"))
        return output.Failed("the character set PCCP437 failed");
    std::optional<TextModeReportRequest> asking;
    if (request.report && !asking.emplace(mm).Asked())
        output.Warning("the modem did not take the report request (AT+CSMP): no report comes");
    SendRecord record(request, 1, false, output);
    const SendTry last = TryWithRetries(
        mm, request, output, [&] { return mm.SendMessage(request.args[0], plan.cp437); });
    if (!last.sent)
        return record.NotDone(TellNotSent("the message", last, output));
    record.PartWent(MessageReferenceOf(last.end.sendReport));
    return record.Done();
}

// Each part as it goes, with the reference the network gave it. A part that does not go
// stops the rest: the parts before it went, and the other phone shows them with one missing.
int SendInPduMode(Telvara& mm, const CliRequest& request, const SendPlan& plan, CliOutput& output) {
    return InPduMode(mm, output, [&] {
        const std::size_t count = plan.parts.pdus.size();
        SendRecord record(request, count, true, output);
        for (std::size_t i = 0; i < count; ++i) {
            const sms::EncodedPdu& pdu = plan.parts.pdus[i];
            int reference = 0;
            const SendTry last = TryWithRetries(mm, request, output, [&] {
                return mm.SendSubmitPdu(pdu.hex, pdu.length, reference);
            });
            if (!last.sent)
                return record.NotDone(
                    TellNotSent(count == 1 ? std::string("the message")
                                           : "part " + PartName(i + 1, count) +
                                                 (i ? " (the parts before it went)" : ""),
                                last, output));
            record.PartWent(reference < 0 ? std::nullopt : std::optional<int>(reference));
        }
        return record.Done();
    });
}

// The reports that the modem passed on while the send ran (a modem without a report storage
// passes them on at once): shown, and kept for watch --catch-up, which matches them then.
// One stored in the report storage is read there by watch --catch-up.
void KeepReportsThatCame(Telvara& mm, const CliRequest& request, CliOutput& output) {
    SentParts sent(request.port);
    std::string entry;
    while (mm.CheckReports(entry)) {
        const auto cut = CutReportIndication(entry);
        if (!cut) {
            output.Warning(cut.error);
            continue;
        }
        if (cut->stored)
            continue;
        output.Shown(ShownOfReport(cut->report, std::nullopt, sent.Find(cut->report)));
        sent.KeepReport(entry, output);
    }
}

}  // namespace

int Sent(Telvara& mm, const CliRequest& request, CliOutput& output,
         const std::function<bool()>& send) {
    const SendTry last = TryWithRetries(mm, request, output, send);
    if (!last.sent)
        return TellNotSent("the message", last, output);
    output.Item("sent", "OK");
    return kExitDone;
}

int SendText(Telvara& mm, const CliRequest& request, CliOutput& output) {
    const ReferenceCount count(ReferenceCount::PathFor(ComPortDevice(request.port)));
    const auto plan = PlanSend(
        request.args[0], request.args[1],
        [&] {
            std::string error;
            const int reference = count.Take(error);
            if (!error.empty())
                output.Warning(error);
            return reference;
        },
        request.report);
    if (!plan)
        return output.Error(plan.error);
    if (request.report)
        AskForReports(mm, output);
    const int status = plan->textMode ? SendInTextMode(mm, request, *plan, output)
                                      : SendInPduMode(mm, request, *plan, output);
    if (request.report)
        KeepReportsThatCame(mm, request, output);
    return status;
}

int DrySend(const CliRequest& request, CliOutput& output) {
    const ReferenceCount count(ReferenceCount::PathFor(ComPortDevice(request.port)));
    const auto plan = PlanSend(
        request.args[0], request.args[1], [&] { return count.Peek(); }, request.report);
    if (!plan)
        return output.Error(plan.error);
    output.Item("mode", plan->textMode ? "text" : "pdu");
    output.Item("alphabet", AlphabetName(plan->parts.alphabet));
    output.Item("parts", std::to_string(plan->parts.pdus.size()));
    for (const auto& pdu : plan->parts.pdus)
        output.out << "pdu\t" << pdu.length << '\t' << pdu.hex << std::endl;
    return kExitDone;
}
