#include "cli_watch.h"

#include <fcntl.h>
#include <unistd.h>
#include <csignal>

#include "cli_pdu_mode.h"
#include "cli_storage.h"
#include "telvara.h"
// (Qt after the driver's headers)
#include <QSocketNotifier>

#include "cp437.h"
#include "qt_event_pump.h"

namespace {

using Clock = EventPump::Clock;

// How often watch asks for indications that came while a read was in flight.
constexpr std::chrono::milliseconds kWatchPoll{500};

int interruptPipe[2] = {-1, -1};

void OnInterrupt(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = write(interruptPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the wait: the handler writes to a pipe that the event loop watches.
class InterruptWatch {
public:
    InterruptWatch() {
        if (pipe(interruptPipe) != 0)
            return;
        fcntl(interruptPipe[1], F_SETFL, O_NONBLOCK);
        notifier_ = std::make_unique<QSocketNotifier>(interruptPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated,
                         [this] { interrupted_ = true; });
        std::signal(SIGINT, OnInterrupt);
        std::signal(SIGTERM, OnInterrupt);
    }
    ~InterruptWatch() {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
    bool Interrupted() const { return interrupted_; }

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    bool interrupted_ = false;
};

// The entries of a listing that has been asked for: `take` takes one when one is there and
// hands it on. The quiet time runs afresh after each.
ListingEnd TakeListing(Telvara& mm, EventPump& pump, std::chrono::milliseconds quiet,
                       const std::function<bool()>& take) {
    bool ended = false;
    bool ok = false;
    for (;;) {
        bool taken = false;
        // Whatever the pump asks after the condition held, what was taken stays taken.
        pump.PumpUntil(
            [&] { return taken || ended || (taken = take()) || (ended = mm.CheckListEnd(ok)); },
            Clock::now() + quiet);
        if (taken)
            continue;
        if (ended)
            return ok ? ListingEnd::Ok : ListingEnd::Refused;
        // Without a final result the last text has no end but the quiet time.
        mm.EndListing();
        take();
        return ListingEnd::Quiet;
    }
}

}  // namespace

ListingEnd ListUntilEnd(Telvara& mm, EventPump& pump, std::chrono::milliseconds quiet,
                        const std::function<void(const ListedEntry&)>& each) {
    if (!mm.ListMessages())
        return ListingEnd::NotAsked;
    return TakeListing(mm, pump, quiet, [&] {
        ListedEntry e;
        if (!mm.CheckListMessages(e.index, e.unread, e.number, e.timestamp, e.msg))
            return false;
        each(e);
        return true;
    });
}

ListingEnd ListPdusUntilEnd(Telvara& mm, EventPump& pump, std::chrono::milliseconds quiet,
                            std::vector<StoredPduEntry>& entries) {
    if (!mm.ListStoredPdus())
        return ListingEnd::NotAsked;
    return TakeListing(mm, pump, quiet, [&] {
        std::int16_t index = 0;
        StoredPduEntry e;
        if (!mm.CheckListedPdu(index, e.status, e.pdu))
            return false;
        e.index = index;
        entries.push_back(std::move(e));
        return true;
    });
}

std::chrono::milliseconds ListQuietTime(const CliRequest& request) {
    if (!request.timeout)
        return kListQuietTime;
    return std::min(kListQuietTime,
                    std::chrono::milliseconds(static_cast<long>(*request.timeout * 1000)));
}

int Watch(Telvara& mm, const CliRequest& request, CliOutput& output) {
    if (!mm.SetNewMessageIndication(1))
        return output.Failed("AT+CNMI failed");
    WarnWhenReceivingStorageFull(mm, output);
    InterruptWatch interrupt;
    PartsWaiting parts;  // of long messages, with --pdu
    auto& pump = ProgramEventPump();
    while (!interrupt.Interrupted()) {
        std::int16_t index = 0;
        bool taken = false;
        pump.PumpUntil(
            [&] {
                return interrupt.Interrupted() || !mm.PortOpen() || taken ||
                       (taken = mm.CheckMessages(index));
            },
            Clock::now() + kWatchPoll);
        if (!mm.PortOpen())
            return output.Error("the modem went away");
        parts.PrintOverdue(PartsWaiting::Clock::now(), kPartsWait, output);
        if (!taken)
            continue;
        if (request.pdu) {
            TakeNewPdu(mm, index, parts, output);
            WarnWhenReceivingStorageFull(mm, output);
            continue;
        }
        bool unread = false;
        std::string number, timestamp, msg;
        if (mm.SetCharacterSet("PCCP437") &&
            mm.ReadMessage(index, unread, number, timestamp, msg)) {
            output.Message(index, unread, number, timestamp, FromCp437(msg).toStdString());
            WarnWhenReceivingStorageFull(mm, output);
        } else {
            output.Failed("cannot read the new message " + std::to_string(index));
        }
    }
    parts.PrintAll(output);
    return kExitDone;
}
