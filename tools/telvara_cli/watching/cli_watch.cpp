#include "cli_watch.h"

#include "cli_pdu_mode.h"
#include "cli_storage.h"
#include "counted_listing.h"
#include "com_port_name.h"
#include "message_storage.h"
#include "receiving_count.h"
#include "relisting.h"
#include "unread_announcements.h"
#include "report_matching.h"
#include "report_setting.h"
#include "sent_parts.h"
#include "telvara.h"
#include "watch_hand_over.h"
// (Qt after the driver's headers)
#include "cp437.h"
#include "interrupt_watch.h"
#include "hand_over_options.h"
#include "keep_alive.h"
#include "port_reconnection.h"
#include "qt_event_pump.h"

namespace {

using Clock = EventPump::Clock;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

// How often watch asks for indications that came while a read was in flight.
constexpr milliseconds kWatchPoll{500};
// TS 27.005 3.2.2: the storage of status reports.
constexpr const char* kReportStorage = "SR";

// Runs `work` with `storage` as the one messages are read from; empty: as things stand.
int InStorage(Telvara& mm, const CliRequest& request, CliOutput& output, const std::string& storage,
              const std::function<int()>& work) {
    if (storage.empty())
        return work();
    CliRequest chosen = request;
    chosen.storage = storage;
    return OnChosenStorage(mm, chosen, output, false, work);
}

class Watcher {
public:
    Watcher(Telvara& mm, const CliRequest& request, CliOutput& output)
        : mm_(mm),
          request_(request),
          output_(output),
          pdu_(request.pdu || !request.exec.empty()),
          sent_(request.port),
          handOver_(
              HandOverOptionsOf(request, request.deleteAfter), output,
              HookRunnerOf(request, [this] { return interrupt_.Interrupted(); }),
              [this](const std::string& storage, int index) { return Delete(storage, index); },
              [this](const sms::StatusReport& report) { return sent_.Match(report, output_); }) {}

    int Run() {
        // PDU mode before the indications: once they are asked for, watch is watching, and a
        // modem that goes then has gone away.
        if (pdu_ && !SetPduMode(true))
            return output_.Failed("PDU mode (AT+CMGF=0) failed");
        if (!AskForMessagesAndReports(mm_, output_))
            return output_.Failed("AT+CNMI failed");
        receiving_.Ask(mm_, output_);
        if (request_.catchUp)
            CatchUp();
        // The loop below sees the closed port; a modem that stopped answering is closed too.
        mm_.OnPortLost([] {});
        while (!interrupt_.Interrupted()) {
            if (!WaitAndTake() && !ComeBack())
                return End(interrupt_.Interrupted() ? kExitDone : kExitModem);
            if (relisting_.Due(Clock::now()))
                LookForUnread();
            handOver_.HandDue(Clock::now());
            keepAlive_.AskWhenQuiet();
        }
        return End(kExitDone);
    }

private:
    // PDU mode is held from the start to the end: a message costs its read and its delete.
    // The text mode that other programs expect is given back at the end.
    bool SetPduMode(bool pdu) {
        std::string none;
        return mm_.SendATCommand(pdu ? "AT+CMGF=0" : "AT+CMGF=1", none, 0);
    }

    int End(int status) {
        handOver_.End();
        if (pdu_ && mm_.PortOpen())
            SetPduMode(false);
        return status;
    }

    // The modem went away: opened again every 2 s until it is back, then what came meanwhile
    // is caught up. False when watch ends instead (--exit-on-loss, or interrupted).
    bool ComeBack() {
        output_.Warning(request_.exitOnLoss ? "the modem went away"
                                            : "the modem went away: opening it again every 2 s");
        if (request_.exitOnLoss)
            return false;
        PortReconnection again([this] { return Reopen(); });
        again.Start();
        if (!again.WaitUntilBack(ProgramEventPump(), [this] { return interrupt_.Interrupted(); }))
            return false;
        output_.Warning("the modem is back");
        receiving_.Ask(mm_, output_);
        CatchUp();
        return true;
    }

    // Connect as telvara does before each command, and watch's own AT+CNMI.
    bool Reopen() {
        if (!mm_.Connect(static_cast<std::int16_t>(request_.port)))
            return false;
        std::string none;
        mm_.SetEcho(false);
        mm_.SendATCommand("AT+CMEE=1", none, 0);
        if (AskForMessagesAndReports(mm_, output_) && (!pdu_ || SetPduMode(true)))
            return true;
        mm_.Disconnect();
        return false;
    }

    // Waits for the next message or report, or for the next long message to be due; false
    // when the modem went away.
    bool WaitAndTake() {
        std::int16_t index = 0;
        std::string report;
        bool taken = false;
        bool reported = false;
        const auto due = handOver_.NextDue();
        const auto until =
            std::min(Clock::now() + kWatchPoll, due.value_or(Clock::time_point::max()));
        ProgramEventPump().PumpUntil(
            [&] {
                return interrupt_.Interrupted() || !mm_.PortOpen() || taken || reported ||
                       (taken = mm_.CheckMessages(index)) || (reported = mm_.CheckReports(report));
            },
            until);
        if (!mm_.PortOpen())
            return false;
        if (taken || reported)
            keepAlive_.Exchanged();
        if (taken)
            TakeMessage(index);
        if (reported)
            TakeReport(report);
        return true;
    }

    void TakeMessage(std::int16_t index) {
        receiving_.Change(+1, mm_, output_);
        bool read = false;
        if (pdu_) {
            StoredPduEntry entry{index, 0, {}};
            if ((read = mm_.ReadStoredPdu(index, entry.status, entry.pdu)))
                handOver_.Add(entry, Clock::now());
        } else {
            bool unread = false;
            std::string number, timestamp, msg;
            if ((read = mm_.SetCharacterSet("PCCP437") &&
                        mm_.ReadMessage(index, unread, number, timestamp, msg)))
                output_.Message(index, unread, number, timestamp, FromCp437(msg).toStdString());
        }
        if (read) {
            unread_.Found(index);
        } else {
            unread_.NotRead(index, ComPortDevice(request_.port), output_);
            relisting_.Soon(Clock::now(), UnreadAnnouncements::kLookAgain);
        }
    }

    // What was announced but did not read, looked for in a listing of the storage: the rest
    // of what is stored is no new message, and is not handed on.
    void LookForUnread() {
        const auto entries = pdu_ ? ListPdusInPduMode(mm_, request_, output_)
                                  : ListAllPdus(mm_, request_, output_);
        if (entries)
            for (const auto& entry : *entries)
                if (unread_.Found(entry.index))
                    handOver_.Add(entry, Clock::now());
        unread_.Listed(entries ? IndexesOf(*entries) : std::set<int>{});
    }

    void TakeReport(const std::string& entry) {
        handOver_.AddIndication(entry, Clock::now(), [this](const std::string& storage, int index) {
            std::optional<StoredPduEntry> stored;
            InStorage(mm_, request_, output_, storage, [&] {
                stored = ReadNew(static_cast<std::int16_t>(index));
                return stored ? kExitDone : kExitModem;
            });
            return stored;
        });
    }

    // Every message stored before watch began that it has not handed on: the unread ones, or
    // with --delete-after every received one, since one still stored was never handed on
    // with success.
    void CatchUp() {
        CatchUpIn({});
        handOver_.HandDue(Clock::now());
        // Reports passed on while a send ran are kept in the journal.
        for (const auto& entry : sent_.TakeKeptReports(output_)) TakeReport(entry);
        // Reports that came while nobody watched wait in the report storage.
        const auto choices = QueryStorageChoices(mm_);
        if (choices && choices->Offers(StorageRole::Read, kReportStorage) &&
            request_.storage != kReportStorage)
            InStorage(mm_, request_, output_, kReportStorage, [&] {
                CatchUpIn(kReportStorage);
                return kExitDone;
            });
    }

    std::optional<StoredPduEntry> ReadNew(std::int16_t index) {
        return pdu_ ? ReadNewPduInPduMode(mm_, index, output_) : ReadNewPdu(mm_, index, output_);
    }

    void CatchUpIn(const std::string& storage) {
        std::optional<std::vector<StorageUse>> uses;
        const auto entries = ListCounted(
            mm_, output_,
            [&](std::size_t& seen) {
                return pdu_ ? ListPdusInPduMode(mm_, request_, output_, nullptr, &seen)
                            : ListAllPdus(mm_, request_, output_, nullptr, &seen);
            },
            nullptr, &uses);
        if (storage.empty() && uses)
            receiving_.Heard(ReceivingOf(*uses), output_);
        if (!entries)
            return;
        for (const auto& entry : *entries)
            if (entry.status == 0 || (entry.status == 1 && request_.deleteAfter))
                handOver_.Add(entry, Clock::now(), storage);
    }

    bool Delete(const std::string& storage, int index) {
        const bool deleted = InStorage(mm_, request_, output_, storage, [&] {
                                 return mm_.DeleteMessage(static_cast<std::int16_t>(index))
                                            ? kExitDone
                                            : kExitModem;
                             }) == kExitDone;
        if (deleted && storage.empty())
            receiving_.Change(-1, mm_, output_);
        return deleted;
    }

    Telvara& mm_;
    const CliRequest& request_;
    CliOutput& output_;
    const bool pdu_;  // a program needs the parts of a long message joined: PDU mode
    InterruptWatch interrupt_;
    SentParts sent_;
    ReceivingCount receiving_;  // asked at the start, then counted here
    UnreadAnnouncements unread_;
    Relisting relisting_;
    WatchHandOver handOver_;
    KeepAlive keepAlive_{mm_, duration_cast<Clock::duration>(Milliseconds(request_.keepAlive))};
};

}  // namespace

int Watch(Telvara& mm, const CliRequest& request, CliOutput& output) {
    return Watcher(mm, request, output).Run();
}
