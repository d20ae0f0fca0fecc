#include "cli_watch.h"

#include <fcntl.h>
#include <unistd.h>
#include <csignal>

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

}  // namespace

ListingEnd ListUntilEnd(Telvara& mm, EventPump& pump, std::chrono::milliseconds quiet,
                        const std::function<void(const ListedEntry&)>& each) {
    if (!mm.ListMessages())
        return ListingEnd::NotAsked;
    bool ended = false;
    bool ok = false;
    for (;;) {
        ListedEntry e;
        bool taken = false;
        // Whatever the pump asks after the condition held, what was taken stays taken.
        pump.PumpUntil(
            [&] {
                return taken || ended ||
                       (taken = mm.CheckListMessages(e.index, e.unread, e.number, e.timestamp,
                                                     e.msg)) ||
                       (ended = mm.CheckListEnd(ok));
            },
            Clock::now() + quiet);
        if (taken) {
            each(e);
        } else if (ended) {
            return ok ? ListingEnd::Ok : ListingEnd::Refused;
        } else {
            // Without a final result the last text has no end but the quiet time.
            mm.EndListing();
            if (mm.CheckListMessages(e.index, e.unread, e.number, e.timestamp, e.msg))
                each(e);
            return ListingEnd::Quiet;
        }
    }
}

int Watch(Telvara& mm, const CliRequest&, CliOutput& output) {
    if (!mm.SetNewMessageIndication(1))
        return output.Failed("AT+CNMI failed");
    WarnWhenReceivingStorageFull(mm, output);
    InterruptWatch interrupt;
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
        if (!taken)
            continue;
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
    return kExitDone;
}
