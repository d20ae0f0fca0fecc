#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "cli_output.h"
#include "cli_pdu_reading.h"
#include "message_hook.h"
#include "pending_parts.h"

// What watch does with what it reads, apart from the modem: each message, a long one joined,
// shown once and handed to the program of --exec once; each status report shown at once, and
// handed to the program with --exec-reports. With --delete-after a message's stored parts (a
// report's entry) are deleted once its program exited 0, and never else.
class WatchHandOver {
public:
    using Clock = PendingParts::Clock;
    // Runs the program for one item; empty without --exec.
    using RunProgram = std::function<HookOutcome(const HookInput&)>;
    // Deletes a stored entry: in `storage` ("SR" for a report), or where messages are read
    // when it is empty. False when the modem refused.
    using DeleteStored = std::function<bool(const std::string& storage, int index)>;
    // The part that this computer sent which a report is about, when it knows; may be empty.
    using MatchSent = std::function<std::optional<SentPart>(const sms::StatusReport& report)>;

    struct Options {
        Clock::duration partsWait = std::chrono::seconds(60);
        HookCommand command;  // for what is told of its runs
        bool deleteAfter = false;
        bool programForReports = false;
    };

    WatchHandOver(const Options& options, CliOutput& output, RunProgram run, DeleteStored remove,
                  MatchSent match = {});

    // serve: each message kept (committed to its store) before its program runs and its parts
    // are deleted, so that a crash between the steps neither loses it nor takes it twice.
    enum class Kept {
        New,
        Repeat,        // kept before: not shown again
        RepeatHanded,  // kept before and its program ran with success: not run again
        Failed,        // not kept: it stays on the modem
    };
    struct Keeping {
        std::function<Kept(const ShownMessage&)> message;
        std::function<void()> handed;  // the program of the message kept last exited 0
        std::function<void(const ShownReport&)> report;
        std::function<long long()> id = {};  // the inbox id of the message kept last
    };
    void Keep(Keeping keeping) { keeping_ = std::move(keeping); }

    // An entry read in PDU mode: a message (or part) waits in the pending parts until HandDue,
    // a report is handed on at once. False when it cannot be decoded (told on err).
    // `storage`: where a report entry is stored, when not where messages are read.
    bool Add(const StoredPduEntry& entry, Clock::time_point now, const std::string& storage = {});
    // A report the modem passed on (no index), or one stored at `index` of `storage`.
    void Add(const sms::StatusReport& report, std::optional<int> index,
             const std::string& storage = {});
    // A status report's indication as the modem gave it: +CDS, passed on, or +CDSI, which
    // `read` reads from where it names (storage and index; none when it could not be read,
    // told there). An indication that does not read is told on err.
    using ReadStored =
        std::function<std::optional<StoredPduEntry>(const std::string& storage, int index)>;
    void AddIndication(const std::string& indication, Clock::time_point now,
                       const ReadStored& read);
    // Hands on the messages that are due: whole, or waited for long enough.
    void HandDue(Clock::time_point now);
    std::optional<Clock::time_point> NextDue() const { return pending_.NextDue(); }
    // Entries handed on whose keeping was undone after (a commit that failed): when they are
    // read again they are taken again.
    void Release(const std::vector<int>& indexes) { pending_.Release(indexes); }
    // Watch ends: without a program what still waits is shown as it is; with one it is not
    // handed on (watch was told to stop), and its parts stay stored, which is told.
    void End();

private:
    void HandOn(const ShownMessage& message);
    // A part that the network delivered twice: said, and deleted with --delete-after.
    void DropRepeat(int index, const sms::DeliverMessage& message);
    // Runs the program and tells how it ended; true when it exited 0.
    bool RunFor(const HookInput& input, const std::string& what, bool stays);
    void Delete(const std::string& storage, const std::vector<int>& indexes,
                const std::string& what);

    Options options_;
    CliOutput& output_;
    RunProgram run_;
    DeleteStored remove_;
    MatchSent match_;
    PendingParts pending_;
    Keeping keeping_;
};
