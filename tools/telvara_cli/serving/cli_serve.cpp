#include "cli_serve.h"

#include "abandoned_sends.h"
#include "cli_storage.h"
#include "counted_listing.h"
#include "com_port_name.h"
#include "gateway_beat.h"
#include "gateway_name.h"
#include "gateway_status.h"
#include "hangup_watch.h"
#include "kept_together.h"
#include "pin_file.h"
#include "serve_config.h"
#include "log_lines.h"
#include "leftover_parts.h"
#include "listing.h"
#include "message_storage.h"
#include "message_store.h"
#include "modem_identity.h"
#include "outbox_sending.h"
#include "receiving_count.h"
#include "relisting.h"
#include "report_setting.h"
#include "store_link.h"
#include "telvara.h"
#include "unread_announcements.h"
#include "watch_hand_over.h"
// (Qt after the driver's headers)
#include "interrupt_watch.h"
#include "hand_over_options.h"
#include "keep_alive.h"
#include "port_reconnection.h"
#include "qt_event_pump.h"

namespace {

using Clock = EventPump::Clock;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

// How often serve looks into the store for messages to send while nothing else happens: when
// the store tells it of each message queued, only for what it may not tell (a message whose
// next try is due, a connection opened again).
constexpr milliseconds kOutboxPoll{250};
constexpr milliseconds kOutboxPollWhenTold{2'000};
constexpr auto kBeat = kGatewayBeat;
// How long the modem may take to answer the ESC of CancelUnfinishedSend.
constexpr milliseconds kCancelAnswer{300};
// TS 27.005 3.2.2: the storage of status reports.
constexpr const char* kReportStorage = "SR";

bool SetPduMode(Telvara& mm, bool pdu) {
    std::string none;
    return mm.SendATCommand(pdu ? "AT+CMGF=0" : "AT+CMGF=1", none, 0);
}

class Server {
public:
    Server(Telvara& mm, const CliRequest& request, CliOutput& output, MessageStore& store)
        : mm_(mm),
          request_(request),
          output_(output),
          store_(store),
          modem_(GatewayModemName(request.port)),
          handOver_(
              // Every message is kept in the store, and then deleted from the modem.
              HandOverOptionsOf(request, true), output,
              // SIGTERM lets the program of the message in hand finish; none starts after it
              HookRunnerOf(request, [this] { return interrupt_.Interrupted(); },
                           OnStop::LetItFinish),
              [this](const std::string& storage, int index) { return Delete(storage, index); },
              [this](const sms::StatusReport& report) { return MatchSent(report); }),
          sending_(mm, store, modem_, request_, output,
                   [this] { return interrupt_.Interrupted(); }),
          status_(
              mm, store, modem_, [this] { return receiving_.Use(); },
              [this] {
                  if (!link_.Failed())
                      output_.Warning(store_.Error());
              }) {
        handOver_.Keep({[this](const ShownMessage& message) { return Keep(message); },
                        [this] { MarkHanded(); },
                        [this](const ShownReport& report) { KeepReport(report); },
                        [this] { return keptId_; }});
    }

    int Run() {
        // The last problem is kept for telvara status, while the store can take it.
        if (output_.log)
            output_.log->OnProblem([this](const std::string& problem) {
                // Not to a connection that the server cut: Qt has closed it already.
                if (!link_.Lost() && store_.Connected())
                    store_.KeepGatewayError(modem_, problem);
            });
        TellInterruptedSends();
        Beat();
        store_.ListenForQueued([this] { queued_ = true; });
        mm_.OnPortLost([this] { lost_ = true; });
        while (true) {
            if (Prepare()) {
                status_.Prepared();
                if (!started_)
                    SayStarted();
                CatchUp();
                ServeUntilInterruptedOrLost();
                sending_.LetGo();
            }
            if (interrupt_.Interrupted())
                return End(kExitDone);
            // A modem that answered and refused what serve needs ends it; one that said nothing
            // is opened again.
            if (!Lost() && !mm_.LastExchangeEnd().finalResult.empty())
                return End(kExitModem);
            if (!ComeBack())
                return End(kExitDone);
        }
    }

private:
    bool Lost() const { return lost_ || !mm_.PortOpen(); }
    // The store tells of each message queued (not while it is lost).
    bool Told() { return !link_.Lost() && store_.Listening(); }

    void ServeUntilInterruptedOrLost() {
        bool sent = false;
        bool first = true;  // the first look comes soon, as without being told
        KeepAlive keepAlive(mm_, duration_cast<Clock::duration>(Milliseconds(request_.keepAlive)));
        while (!interrupt_.Interrupted() && !Lost()) {
            if (!WaitAndTake(sent                ? milliseconds(0)
                             : Told() && !first ? kOutboxPollWhenTold
                                               : kOutboxPoll))
                return;
            first = false;
            queued_ = false;
            HandDue();
            if (hangup_.Take())
                ReadConfigAgain();
            if (Clock::now() - lastBeat_ >= kBeat)
                Beat();
            if (link_.Usable() && link_.CameBack())
                relisting_.Now();
            if (!interrupt_.Interrupted() && !Lost() && link_.Usable() &&
                relisting_.Due(Clock::now()))
                TakeStored();
            // One message at a time, so that what comes in meanwhile is taken between sends.
            sent = !interrupt_.Interrupted() && !Lost() && link_.Usable() && sending_.SendNext();
            if (!sent && !store_.Error().empty())
                link_.Failed();
            if (sent || (!Lost() && link_.Usable() && status_.AskWhenDue()))
                keepAlive.Exchanged();
            else
                keepAlive.AskWhenQuiet();
        }
    }

    // The modem went away or stopped answering: the same port is opened again every 2 s until
    // it answers, while the store and its queue stay as they are. False when serve was told
    // to end meanwhile.
    bool ComeBack() {
        output_.Warning("the modem went away; opening " + ComPortDevice(request_.port) +
                        " again every " + std::to_string(PortReconnection::kInterval.count() / 1000) +
                        " s");
        if (mm_.PortOpen())
            mm_.Disconnect();
        PortReconnection again([this] {
            if (!mm_.Connect(static_cast<std::int16_t>(request_.port)))
                return false;
            CancelUnfinishedSend(mm_);
            std::string none;
            if (!mm_.SetEcho(false) || !mm_.SendATCommand("AT+CMEE=1", none, 0)) {
                mm_.Disconnect();
                return false;
            }
            return true;
        });
        again.Start();
        Away();
        while (again.Trying() && !interrupt_.Interrupted()) {
            ProgramEventPump().PumpUntil(
                [&] { return !again.Trying() || interrupt_.Interrupted(); }, Clock::now() + kBeat);
            Away();
        }
        again.Stop();
        if (interrupt_.Interrupted())
            return false;
        lost_ = false;
        Beat();
        output_.Warning("the modem is back on " + ComPortDevice(request_.port));
        return true;
    }

    // What a gateway that died left `sending` may have gone out: unknown, said, not sent again.
    void TellInterruptedSends() {
        const auto ids = store_.MarkInterrupted(modem_);
        if (!ids)
            return output_.Warning(store_.Error());
        for (const long long id : *ids)
            output_.Warning("outgoing " + std::to_string(id) +
                            ": it was being sent when serve stopped: it may have gone out, so its "
                            "state is unknown (telvara outbox --retry " +
                            std::to_string(id) + " sends it again)");
    }

    // Still running, but without its modem: the store says it holds none until it is back.
    void Away() {
        lastBeat_ = Clock::now();
        if (!store_.Leave(modem_))
            output_.Warning(store_.Error());
    }

    void Beat() {
        lastBeat_ = Clock::now();
        if (!link_.Usable() || (!store_.StillAtItsPath() && link_.Failed()))
            return;
        if (store_.Beat(modem_)) {
            lastBeatError_.clear();
            return TellAbandonedSends(store_, output_);
        }
        // Once, not every beat.
        if (store_.Error() != lastBeatError_ && !link_.Failed())
            output_.Warning(store_.Error());
        lastBeatError_ = store_.Error();
    }

    // PDU mode for as long as serve holds the modem, new messages and reports announced.
    bool Prepare() {
        if (!EnterPinWhenAsked(mm_, request_, output_))
            return false;
        if (!SetPduMode(mm_, true))
            return output_.Failed("PDU mode (AT+CMGF=0) failed"), false;
        if (!AskForMessagesAndReports(mm_, output_))
            return output_.Failed("AT+CNMI failed"), false;
        Identify();
        return true;
    }

    // SIGHUP: the --config file read again. What serve uses as it goes (the tries, the numbers
    // allowed, the PIN file, the log's level) changes now; what it set up at its start is said
    // to need a restart.
    void ReadConfigAgain() {
        if (request_.configFile.empty())
            return output_.Warning("SIGHUP: serve has no --config file to read again");
        std::string error;
        const auto args = WithServeConfig(request_.commandLine, error);
        const CliParse parse = args ? ParseCliArguments(*args) : CliParse{};
        if (!parse.request)
            return output_.Warning("SIGHUP: " + (args ? parse.error : error) +
                                   "; serve goes on as it was");
        const CliRequest& next = *parse.request;
        std::string later;
        const auto changed = [&](bool differs, const char* key) {
            if (differs)
                later += std::string(later.empty() ? "" : ", ") + key;
        };
        changed(next.port != request_.port || next.device != request_.device, "port");
        changed(next.store != request_.store, "store");
        changed(next.timeout != request_.timeout, "timeout");
        changed(next.exec != request_.exec, "exec");
        changed(next.execReports != request_.execReports, "exec-reports");
        changed(next.partsWait != request_.partsWait, "parts-wait");
        changed(next.execTimeout != request_.execTimeout, "exec-timeout");
        changed(next.keepAlive != request_.keepAlive, "keep-alive");
        request_.retries = next.retries;
        request_.retryPause = next.retryPause;
        request_.allow = next.allow;
        request_.deny = next.deny;
        request_.pinFile = next.pinFile;
        request_.logLevel = next.logLevel;
        if (output_.log)
            output_.log->SetLevel(*LogLevelNamed(next.logLevel));
        output_.Info("read " + request_.configFile + " again");
        if (!later.empty())
            output_.Warning("SIGHUP: " + later + " changed in " + request_.configFile +
                            ": that takes effect when serve starts again");
    }

    // What the modem is, asked each time it is prepared: the SIM may have changed meanwhile.
    void Identify() {
        identity_ = AskIdentity(mm_);
        sending_.Identify(identity_.Name());
        if (link_.Usable() &&
            !store_.Identify(modem_, identity_.Name(), identity_.imei, identity_.imsi) &&
            !link_.Failed())
            output_.Warning(store_.Error());
    }

    // "serving /dev/ttyUSB0 (Telvara Simulated GSM Modem), store ..., 3 queued"
    void SayStarted() {
        started_ = true;
        const auto& heard = status_.Heard();
        std::string modem = heard.manufacturer + (heard.model.empty() ? "" : " " + heard.model);
        const auto counts = store_.CountsOf(modem_, "");
        output_.Info("serving " + ComPortDevice(request_.port) +
                     (modem.empty() ? "" : " (" + modem + ")") + ", store " +
                     store_.Location().Shown() + ", " +
                     (counts ? std::to_string(counts->queued) : std::string("?")) + " queued");
    }

    int End(int status) {
        if (output_.log)
            output_.log->OnProblem({});
        output_.Info(status == kExitDone ? "stopped" : "stopped: the modem refused what serve needs");
        handOver_.End();
        sending_.LetGo();
        if (mm_.PortOpen())
            SetPduMode(mm_, false);
        if (!store_.Leave(modem_))
            output_.Warning(store_.Error());
        return status;
    }

    // Waits up to `wait` (or until a long message is due) for new messages and reports; takes
    // every one announced meanwhile. False when the modem went away.
    bool WaitAndTake(milliseconds wait) {
        std::vector<std::int16_t> indexes;
        std::vector<std::string> reports;
        const auto due = handOver_.NextDue();
        const auto until = std::min(Clock::now() + wait, due.value_or(Clock::time_point::max()));
        const auto take = [&] {
            std::int16_t index = 0;
            std::string report;
            while (mm_.CheckMessages(index)) indexes.push_back(index);
            while (mm_.CheckReports(report)) reports.push_back(report);
            return !indexes.empty() || !reports.empty();
        };
        ProgramEventPump().PumpUntil(
            [&] { return interrupt_.Interrupted() || !mm_.PortOpen() || take() || queued_; },
            until);
        take();
        if (!mm_.PortOpen())
            return false;
        if (!indexes.empty())
            TakeMessages(indexes);
        for (const auto& report : reports) TakeReport(report);
        return true;
    }

    // One read for one new message; several announced together are read with one listing.
    void TakeMessages(const std::vector<std::int16_t>& indexes) {
        const auto now = Clock::now();
        if (indexes.size() == 1) {
            StoredPduEntry entry{indexes.front(), 0, {}};
            if (mm_.ReadStoredPdu(indexes.front(), entry.status, entry.pdu))
                handOver_.Add(entry, now);
            else {
                unread_.NotRead(entry.index, ComPortDevice(request_.port), output_);
                relisting_.Soon(now, UnreadAnnouncements::kLookAgain);
            }
        } else if (const auto entries = List()) {
            unread_.Listed(IndexesOf(*entries));
            for (const auto& entry : *entries)
                if (entry.status == 0 || entry.status == 1)
                    handOver_.Add(entry, now);
        }
        CountStored(static_cast<int>(indexes.size()));
    }

    void CountStored(int change) {
        receiving_.Change(change, mm_, output_);
        if (receiving_.Full())
            relisting_.Soon(Clock::now());
    }

    void TakeReport(const std::string& entry) {
        handOver_.AddIndication(entry, Clock::now(), [this](const std::string& storage, int index) {
            std::optional<StoredPduEntry> stored;
            InStorage(storage, [&] {
                StoredPduEntry read{index, 0, {}};
                if (!mm_.ReadStoredPdu(static_cast<std::int16_t>(index), read.status, read.pdu))
                    return output_.Failed("cannot read the report " + std::to_string(index));
                stored = read;
                return kExitDone;
            });
            return stored;
        });
    }

    // Everything received that is still stored, then the reports waiting in SR.
    void CatchUp() {
        TakeStored();
        const auto choices = QueryStorageChoices(mm_);
        if (choices && choices->Offers(StorageRole::Read, kReportStorage))
            InStorage(kReportStorage, [&] {
                if (const auto entries = List())
                    for (const auto& entry : *entries)
                        handOver_.Add(entry, Clock::now(), kReportStorage);
                return kExitDone;
            });
    }

    // Every message received that is still stored, handed on. A listing that ends short of
    // what the storage holds, or a storage that stays full, is listed again a while later.
    void TakeStored() {
        bool endedShort = false;
        std::optional<std::vector<StorageUse>> uses;
        // The listing's bound is the storage's size: a storage of more than 255 is cut short
        // unless its size is known before the first listing.
        if (!receiving_.Use())
            receiving_.Ask(mm_, output_);
        const auto entries = ListCounted(
            mm_, output_, [this](std::size_t& seen) { return List(&seen); }, &endedShort, &uses);
        receiving_.Heard(uses ? ReceivingOf(*uses) : std::nullopt, output_);
        if (entries) {
            unread_.Listed(IndexesOf(*entries));
            for (const auto& entry : *entries)
                if (entry.status == 0 || entry.status == 1)
                    handOver_.Add(entry, Clock::now());
        }
        HandDue();
        if (!entries || endedShort || receiving_.Full())
            relisting_.Soon(Clock::now());
    }

    std::optional<std::vector<StoredPduEntry>> List(std::size_t* seen = nullptr) {
        // The storage's size as counted here: no AT+CPMS? for each listing.
        const ListingBound bound = BoundOfStorage(receiving_.Use() ? receiving_.Use()->total : 0);
        PduListing listing;
        const ListingEnd end =
            ListPdusUntilEnd(mm_, ProgramEventPump(), ListQuietTime(request_), bound, listing);
        if (end == ListingEnd::NotAsked || end == ListingEnd::Refused) {
            output_.Failed("the listing (AT+CMGL=4) failed");
            return std::nullopt;
        }
        TellWhatWasDropped(listing, end, bound, output_);
        // What the bound left out, or the driver's queue dropped, is listed again once what was
        // taken is deleted.
        if (end == ListingEnd::Cut || mm_.DroppedListedEntries() > 0)
            relisting_.Soon(Clock::now());
        if (seen)
            *seen = listing.entries.size() + listing.dropped.size();
        return std::move(listing.entries);
    }

    int InStorage(const std::string& storage, const std::function<int()>& work) {
        if (storage.empty())
            return work();
        CliRequest chosen = request_;
        chosen.storage = storage;
        return OnChosenStorage(mm_, chosen, output_, false, work);
    }

    // The messages due are handed on; those kept together are deleted once their commit is done.
    void HandDue() {
        handOver_.HandDue(Clock::now());
        if (!together_.End(
                [this](const std::string& storage, int index) { return DeleteNow(storage, index); },
                [this](const std::vector<int>& indexes) { handOver_.Release(indexes); }))
            relisting_.Soon(Clock::now());
    }

    bool Delete(const std::string& storage, int index) {
        if (!together_.Open())
            return DeleteNow(storage, index);
        together_.Delete(storage, index);
        return true;
    }

    bool DeleteNow(const std::string& storage, int index) {
        const bool deleted = InStorage(storage, [&] {
                                 return mm_.DeleteMessage(static_cast<std::int16_t>(index))
                                            ? kExitDone
                                            : kExitModem;
                             }) == kExitDone;
        if (deleted && storage.empty())
            CountStored(-1);
        return deleted;
    }

    WatchHandOver::Kept Keep(const ShownMessage& message) {
        // What is not kept stays on the modem, and is listed again once the store takes it.
        if (!link_.Usable() || (!store_.StillAtItsPath() && link_.Failed()))
            return relisting_.Soon(Clock::now()), WatchHandOver::Kept::Failed;
        if (const auto whole = WholeKeptBefore(message)) {
            output_.Warning("the parts at " + IndexList(message.indexes) +
                            " were left on the modem of message " + std::to_string(whole->id) +
                            ", kept before: deleted, not kept again");
            keptId_ = whole->id;
            return WatchHandOver::Kept::RepeatHanded;
        }
        // Without a program to run for each, the messages of one hand-over share one commit.
        if (request_.exec.empty() && !together_.Begin())
            return NotKept();
        const ReceivedRecord record{modem_,         message.from,
                                    message.time,   message.text,
                                    message.parts,  IndexList(message.indexes),
                                    IndexList(message.missing), message.reference,
                                    identity_.Name()};
        bool handed = false;
        switch (store_.KeepReceived(record, keptId_, handed)) {
            case Keeping::New: {
                const std::string line = "inbox " + std::to_string(keptId_) + ": from " +
                                         message.from + ", " + std::to_string(message.parts) +
                                         (message.parts == 1 ? " part" : " parts") + " at " +
                                         IndexList(message.indexes);
                together_.Open() ? together_.Say(line) : output_.Info(line);
                return WatchHandOver::Kept::New;
            }
            case Keeping::Repeat:
                return handed || request_.exec.empty() ? WatchHandOver::Kept::RepeatHanded
                                                       : WatchHandOver::Kept::Repeat;
            case Keeping::Failed:
                break;
        }
        return NotKept();
    }

    WatchHandOver::Kept NotKept() {
        if (!link_.Failed())
            output_.Warning(store_.Error());
        relisting_.Soon(Clock::now());
        return WatchHandOver::Kept::Failed;
    }

    // The message kept whole whose parts `message` is the rest of, when it is.
    std::optional<StoredReceived> WholeKeptBefore(const ShownMessage& message) {
        if (message.missing.empty() || !message.reference)
            return std::nullopt;
        const auto kept =
            store_.KeptWithReference(modem_, message.from, message.parts, *message.reference);
        return kept ? LeftOf(message, *kept) : std::nullopt;
    }

    void MarkHanded() {
        if (!store_.MarkHanded(keptId_))
            output_.Warning(store_.Error());
    }

    std::optional<SentPart> MatchSent(const sms::StatusReport& report) {
        reportFor_.reset();
        // A report may come before the end of its send is kept with the next claim.
        sending_.KeepEnd();
        const auto found =
            store_.SentWithReference(modem_, report.messageReference, report.recipient.text);
        if (!found)
            return std::nullopt;
        reportFor_ = found->first.id;
        return SentPart{report.messageReference, found->first.to, 0, found->second,
                        static_cast<int>(found->first.references.size())};
    }

    void KeepReport(const ShownReport& report) {
        if (!store_.KeepReport({modem_, report.reference, report.recipient, report.status,
                                report.tpStatus, report.dischargeTime, reportFor_}))
            output_.Warning(store_.Error());
    }

    Telvara& mm_;
    CliRequest request_;  // a copy: SIGHUP changes what can change while serve runs
    CliOutput& output_;
    MessageStore& store_;
    const std::string modem_;
    InterruptWatch interrupt_;
    HangupWatch hangup_;
    WatchHandOver handOver_;
    OutboxSending sending_;
    GatewayStatus status_;
    bool started_ = false;               // the start line was said
    ReceivingCount receiving_;  // where new messages go, counted here
    long long keptId_ = 0;                // the message kept last
    std::optional<long long> reportFor_;  // the message the report being kept is about
    Clock::time_point lastBeat_;
    bool lost_ = false;  // the driver told that the port went away
    bool queued_ = false;  // ... and told of one since the last look
    StoreLink link_{store_, [this](const std::string& said) { output_.Warning(said); }};
    Relisting relisting_;
    KeptTogether together_{store_, output_};
    UnreadAnnouncements unread_;
    ModemIdentity identity_;
    std::string lastBeatError_;
};

}  // namespace

void CancelUnfinishedSend(Telvara& mm) {
    const TelvaraDeadlines deadlines = mm.Deadlines();
    mm.SetDeadlines({kCancelAnswer, deadlines.prompt, deadlines.report});
    std::string none;
    mm.SendATCommand("\x1b", none, 0);
    mm.SetDeadlines(deadlines);
}

int Serve(Telvara& mm, const CliRequest& request, CliOutput& output, MessageStore& store) {
    return Server(mm, request, output, store).Run();
}
