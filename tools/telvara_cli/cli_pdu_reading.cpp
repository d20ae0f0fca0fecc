/*
 * Decodes stored PDUs and prints one line per message, with the parts of a long message joined.
 * PrintStoredPdus works on a finished listing and prints what is there, complete or not;
 * PartsWaiting holds parts as they arrive and prints a message once it is complete, overdue or all
 * are asked for. Both let JoinMessages do the joining and use the storage index to get from a
 * joined message back to the status and arrival of its parts, so an index may stand for one entry
 * only. An entry that does not decode is told on err and does not stop the others.
 */
#include "cli_pdu_reading.h"

#include <algorithm>
#include <map>

namespace {

// One printed line, with the lowest storage index of what it shows, to order the lines by.
struct OutLine {
    // Kept as a number beside the index text, which may read "4,7,5" and would sort "10" before
    // "9".
    int order = 0;
    std::string index;
    std::string status;
    std::string number;
    std::string time;
    std::string text;
};

void Write(const OutLine& line, CliOutput& output) {
    output.out << EscapedField(line.index) << '\t' << line.status << '\t'
               << EscapedField(line.number) << '\t' << EscapedField(line.time) << '\t'
               << EscapedField(line.text) << std::endl;
}

// The array follows the status numbers of PDU mode listings, 0 to 3; another number is shown as it
// is, for example "status 7".
std::string StatusName(int status) {
    static const char* const names[] = {"unread", "read", "unsent", "sent"};
    return status >= 0 && status < 4 ? names[status] : "status " + std::to_string(status);
}

// An invalid time gives an empty field, and Write still sets its tabs, so the columns stay in
// place.
std::string TimeText(const sms::Timestamp& time) {
    return time.valid ? time.ModemText() : std::string();
}

// State() is used as an index, so its enumerators must keep the order of this array and the values
// 0 to 2.
std::string ReportText(const sms::StatusReport& report) {
    static const char* const states[] = {"delivered", "pending", "failed"};
    return std::string(states[static_cast<int>(report.State())]) + ": " +
           std::string(report.Reason()) + " (reference " + std::to_string(report.messageReference) +
           ")";
}

// One unread part makes the whole message unread: statuses 1, 0, 1 give "unread". A part without a
// known status does not count as unread. The message must have at least one index, since the
// result of min_element is dereferenced.
OutLine LineOfJoined(const sms::JoinedMessage& message, const std::map<int, int>& statuses) {
    const bool unread = std::any_of(message.indexes.begin(), message.indexes.end(), [&](int i) {
        const auto found = statuses.find(i);
        return found != statuses.end() && found->second == 0;
    });
    const int lowest = *std::min_element(message.indexes.begin(), message.indexes.end());
    return {lowest,
            IndexField(message),
            unread ? "unread" : "read",
            message.sender.text,
            TimeText(message.time),
            message.text};
}

OutLine LineOfOther(const StoredPduEntry& entry, const sms::StoredPdu& pdu) {
    const std::string index = std::to_string(entry.index);
    if (const auto* report = std::get_if<sms::StatusReport>(&pdu))
        return {entry.index,
                index,
                "report",
                report->recipient.text,
                TimeText(report->dischargeTime),
                ReportText(*report)};
    // std::get throws for another kind, so a received message must not be passed in; the callers
    // sort those out first. A submitted message gets an empty time field.
    const auto& submit = std::get<sms::SubmitMessage>(pdu);
    return {entry.index,         index, StatusName(entry.status), submit.destination.text, {},
            submit.userData.text};
}

// A message that says it is part 1 of 1 is whole and need not wait for others.
bool IsPartOfLongMessage(const sms::DeliverMessage& message) {
    return message.userData.concatenation && message.userData.concatenation->count > 1;
}

// The entry decoded, or its failure told on err.
std::optional<sms::StoredPdu> Decoded(const StoredPduEntry& entry, CliOutput& output) {
    auto pdu = sms::DecodeStoredPdu(entry.pdu);
    if (!pdu) {
        output.Failed("cannot read the message at index " + std::to_string(entry.index) + ": " +
                      pdu.error);
        return std::nullopt;
    }
    return std::move(*pdu);
}

}  // namespace

std::string IndexField(const sms::JoinedMessage& message) {
    std::string field;
    // indexes holds only the parts that are there, in part order, so present moves on only for
    // those. With three parts, part 2 missing and indexes 4 and 5, the result is "4,-,5"; a copy
    // stored at 9 makes it "4,-,5 (copy: 9)".
    auto present = message.indexes.begin();
    for (int part = 1; part <= message.partCount; ++part) {
        const bool missing = std::find(message.missingParts.begin(), message.missingParts.end(),
                                       part) != message.missingParts.end();
        if (part > 1)
            field += ',';
        field += missing || present == message.indexes.end() ? "-" : std::to_string(*present++);
    }
    for (std::size_t i = 0; i < message.duplicateIndexes.size(); ++i)
        field += (i ? ", " : " (copy: ") + std::to_string(message.duplicateIndexes[i]);
    return message.duplicateIndexes.empty() ? field : field + ")";
}

bool PrintStoredPdus(std::span<const StoredPduEntry> entries, CliOutput& output) {
    bool allRead = true;
    std::vector<sms::StoredDeliver> received;
    std::map<int, int> statuses;
    std::vector<OutLine> lines;
    for (const auto& entry : entries) {
        auto pdu = Decoded(entry, output);
        if (!pdu) {
            allRead = false;
        } else if (auto* message = std::get_if<sms::DeliverMessage>(&*pdu)) {
            received.push_back({entry.index, std::move(*message)});
            statuses[entry.index] = entry.status;
        } else {
            lines.push_back(LineOfOther(entry, *pdu));
        }
    }
    // Joined only after the loop, because the parts of one message may lie anywhere in the
    // listing.
    for (const auto& joined : sms::JoinMessages(received))
        lines.push_back(LineOfJoined(joined, statuses));
    // Parts at 7 and 3 give a line of order 3, which goes before a report stored at 5.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const OutLine& a, const OutLine& b) { return a.order < b.order; });
    for (const auto& line : lines) Write(line, output);
    return allRead;
}

// False means the entry could not be read; true may also mean that a part was kept and nothing
// printed yet. Anything but a part of a long message is printed at once.
bool PartsWaiting::Add(const StoredPduEntry& entry, Clock::time_point now, CliOutput& output) {
    auto pdu = Decoded(entry, output);
    if (!pdu)
        return false;
    auto* message = std::get_if<sms::DeliverMessage>(&*pdu);
    if (!message || !IsPartOfLongMessage(*message))
        return PrintStoredPdus(std::span(&entry, 1), output);
    // A modem may announce one index twice: the later read stands.
    std::erase_if(parts_, [&](const Part& p) { return p.entry.index == entry.index; });
    // A part read again gets the new arrival time, so the wait for its message starts afresh.
    parts_.push_back({entry, {entry.index, std::move(*message)}, now});
    PrintJoined([](const sms::JoinedMessage& m, Clock::time_point) { return m.Complete(); },
                output);
    return true;
}

// The wait counts from the latest part of each message: with parts at 0 s and 50 s and a wait of
// 60 s, it is printed from 110 s on, with "-" for each part still missing.
void PartsWaiting::PrintOverdue(Clock::time_point now, Clock::duration wait, CliOutput& output) {
    PrintJoined(
        [&](const sms::JoinedMessage&, Clock::time_point last) { return now - last >= wait; },
        output);
}

// Leaves no message waiting, so it suits the end of a watch, when no further part can be hoped
// for.
void PartsWaiting::PrintAll(CliOutput& output) {
    PrintJoined([](const sms::JoinedMessage&, Clock::time_point) { return true; }, output);
}

template <typename Choose>
void PartsWaiting::PrintJoined(Choose print, CliOutput& output) {
    std::vector<sms::StoredDeliver> stored;
    std::map<int, int> statuses;
    std::map<int, Clock::time_point> arrivals;
    for (const auto& part : parts_) {
        // Copied and not moved, since the parts of a message that is not chosen must stay in
        // parts_ for a later call.
        stored.push_back(part.stored);
        statuses[part.entry.index] = part.entry.status;
        arrivals[part.entry.index] = part.arrived;
    }
    std::vector<int> done;
    for (const auto& joined : sms::JoinMessages(stored)) {
        // Copies belong to the message as well: they count for its latest arrival and leave
        // together with it, or they would stay behind and show up later as a message of their own.
        std::vector<int> indexes = joined.indexes;
        indexes.insert(indexes.end(), joined.duplicateIndexes.begin(),
                       joined.duplicateIndexes.end());
        Clock::time_point last{};
        for (int index : indexes) last = std::max(last, arrivals[index]);
        if (!print(joined, last))
            continue;
        Write(LineOfJoined(joined, statuses), output);
        done.insert(done.end(), indexes.begin(), indexes.end());
    }
    // Removing what was printed keeps the next call from printing it again. It waits until the
    // loop is over, so one pass over parts_ is enough for all messages.
    std::erase_if(parts_, [&](const Part& p) {
        return std::find(done.begin(), done.end(), p.entry.index) != done.end();
    });
}
