/*
 * Turns decoded modem entries into output, program runs and deletions. Deliver messages wait in
 * pending_ until HandDue passes each due one to HandOn, while status reports go straight through
 * the report overload of Add, whether they come from a stored entry or an indication. On both
 * paths deletion comes last, so a failed program run leaves the entry on the modem. The hooks in
 * keeping_ are optional and shift these steps: with them, deletion can follow keeping alone when
 * no program is to run.
 */
#include "watch_hand_over.h"

#include <variant>

#include "report_indication.h"

namespace {

// Joins the entries the message was built from with its further copies, so both are deleted or
// released together: indexes {3, 4} and copies {7} give {3, 4, 7}.
std::vector<int> StoredIndexes(const ShownMessage& message) {
    std::vector<int> indexes = message.indexes;
    indexes.insert(indexes.end(), message.copies.begin(), message.copies.end());
    return indexes;
}

std::string ReportName(const ShownReport& report) {
    return "report on reference " + std::to_string(report.reference);
}

}  // namespace

WatchHandOver::WatchHandOver(const Options& options, CliOutput& output, RunProgram run,
                             DeleteStored remove, MatchSent match)
    : options_(options),
      output_(output),
      run_(std::move(run)),
      remove_(std::move(remove)),
      match_(std::move(match)),
      pending_(options.partsWait) {}

bool WatchHandOver::Add(const StoredPduEntry& entry, Clock::time_point now,
                        const std::string& storage) {
    const auto pdu = DecodedEntry(entry, output_);
    if (!pdu)
        return false;
    if (const auto* message = std::get_if<sms::DeliverMessage>(&*pdu)) {
        if (pending_.Add({entry.index, *message}, entry.status == 0, now) ==
            PendingParts::Added::Repeat)
            DropRepeat(entry.index, *message);
        return true;
    }
    // Neither this nor the other kinds wait in pending_. What is not a report is only shown: no
    // program runs for it and it is not deleted.
    if (const auto* report = std::get_if<sms::StatusReport>(&*pdu))
        Add(*report, entry.index, storage);
    else
        output_.Shown(std::get<ShownMessage>(ShownOfOther(entry, *pdu)));
    return true;
}

void WatchHandOver::DropRepeat(int index, const sms::DeliverMessage& message) {
    // Needs a part of a long message: concatenation is read here without a test.
    const auto& part = *message.userData.concatenation;
    output_.Warning("the part " + std::to_string(part.sequence) + "/" + std::to_string(part.count) +
                    " at index " + std::to_string(index) +
                    " came twice from the network and was handed on already: " +
                    (options_.deleteAfter ? "deleted" : "left stored"));
    if (options_.deleteAfter)
        Delete({}, {index}, "a part that came twice");
}

void WatchHandOver::AddIndication(const std::string& indication, Clock::time_point now,
                                  const ReadStored& read) {
    const auto cut = CutReportIndication(indication);
    if (!cut)
        return output_.Warning(cut.error);
    if (!cut->stored)
        return Add(cut->report, std::nullopt);
    // A stored report takes the same route as any entry read, decoding included. When the read
    // gives none, nothing more is done here.
    if (const auto stored = read(cut->storage, cut->index))
        Add(*stored, now, cut->storage);
}

void WatchHandOver::Add(const sms::StatusReport& received, std::optional<int> index,
                        const std::string& storage) {
    // An empty match_ must not be called, since an empty std::function throws.
    const ShownReport report =
        ShownOfReport(received, index, match_ ? match_(received) : std::nullopt);
    output_.Shown(report);
    const bool stored = report.index.has_value();
    if (keeping_.report) {
        keeping_.report(report);
        // With no program to wait for, being kept is enough to delete the entry. Otherwise
        // deletion is left to the program's success below.
        if (stored && options_.deleteAfter && !(run_ && options_.programForReports))
            return Delete(storage, {*report.index}, "the " + ReportName(report));
    }
    if (!run_ || !options_.programForReports)
        return;
    if (RunFor(HookInputOf(report), "the " + ReportName(report), options_.deleteAfter && stored) &&
        options_.deleteAfter && stored)
        Delete(storage, {*report.index}, "the " + ReportName(report));
}

void WatchHandOver::HandDue(Clock::time_point now) {
    for (const auto& message : pending_.Take(now)) HandOn(message);
}

void WatchHandOver::End() {
    for (const auto& message : pending_.TakeAll()) {
        // This only shows the message: it is neither kept nor deleted, even with deleteAfter.
        if (!run_) {
            output_.Shown(message);
            continue;
        }
        output_.Warning(MessageNamed(message) + " was not handed to " +
                        options_.command.program + ": part " + IndexList(message.missing) + " of " +
                        std::to_string(message.parts) +
                        " had not come when watch ended; its parts stay stored");
    }
}

void WatchHandOver::HandOn(const ShownMessage& message) {
    // Keeping comes first because its answer decides whether the message is shown, run and
    // deleted. Without a keeper each message counts as New.
    const Kept kept = keeping_.message ? keeping_.message(message) : Kept::New;
    if (kept == Kept::Failed) {
        // read again later, it is taken again
        pending_.Release(StoredIndexes(message));
        return output_.Warning(MessageNamed(message) +
                               " could not be kept in the store; it stays on the modem");
    }
    // Asked only after keeping, as id() tells of the message kept last.
    const std::string name =
        MessageNamed(message, keeping_.id ? std::optional(keeping_.id()) : std::nullopt);
    if (kept == Kept::New)
        output_.Shown(message);
    // Nothing has taken the message over beyond showing it, so its parts are left stored even with
    // deleteAfter.
    if (!run_ && !keeping_.message)
        return;
    // A Repeat runs the program again though it is not shown again. A RepeatHanded skips the run
    // but still reaches the deletion below, which clears parts left from before.
    if (run_ && kept != Kept::RepeatHanded) {
        // A failed run returns before handed() and Delete, so the message is not marked as handed
        // and its parts remain.
        if (!RunFor(HookInputOf(message), name, options_.deleteAfter))
            return;
        if (keeping_.handed)
            keeping_.handed();
    }
    if (options_.deleteAfter)
        Delete({}, StoredIndexes(message), name);
}

bool WatchHandOver::RunFor(const HookInput& input, const std::string& what, bool stays) {
    const HookOutcome outcome = run_(input);
    if (outcome.end == HookEnd::Succeeded)
        return true;
    output_.Warning("the program for " + what + " " + HookOutcomeText(outcome, options_.command) +
                    (stays ? "; it stays stored" : ""));
    return false;
}

void WatchHandOver::Delete(const std::string& storage, const std::vector<int>& indexes,
                           const std::string& what) {
    // A refused deletion is told and the loop goes on, so one failure does not keep the other
    // parts stored.
    for (const int index : indexes)
        if (!remove_(storage, index))
            output_.Failed("deleting index " + std::to_string(index) + " of " + what + " failed");
}
