/*
 * Builds a driver on the simulator's port and turns the driver's polled calls into blocking ones
 * for the tests. Waits run through ProgramEventPump, the same pump the driver gets, so serial
 * events are handled while a test waits. Start must come before any use of `sim` or `mm`.
 */
#include "simulated_modem.h"

std::unique_ptr<Telvara> MakeDriver() {
    return std::make_unique<Telvara>(std::make_unique<QtSerialPortControl>(), ProgramEventPump());
}

bool ConnectQuietly(Telvara& mm, int port) {
    return mm.Connect(port) && mm.SetEcho(false);
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    return ProgramEventPump().PumpUntil(done, EventPump::Clock::now() + deadline);
}

bool PumpUntilTaken(const std::function<bool()>& take, std::chrono::milliseconds deadline) {
    // The pump asks its condition once more on the way out: take at most once.
    bool taken = false;
    // Once `taken` is true the short circuit skips `take`, so a second entry is not removed and
    // lost.
    return PumpUntil([&] { return taken || (taken = take()); }, deadline);
}

std::vector<ListedMessage> ListAll(EarlierTelvara& mm, std::chrono::milliseconds quiet) {
    std::vector<ListedMessage> listed;
    if (!mm.ListMessages())
        return listed;
    for (;;) {
        // Fresh for each round, so no field of the previous message carries over.
        ListedMessage entry;
        const bool taken = PumpUntilTaken(
            [&] {
                return mm.CheckListMessages(entry.index, entry.unread, entry.number,
                                            entry.timestamp, entry.msg);
            },
            quiet);
        // The quiet time restarts with each entry: it limits the gap between messages, not the
        // whole listing.
        if (!taken)
            return listed;
        listed.push_back(entry);
    }
}

ReadResult Read(EarlierTelvara& mm, std::int16_t index) {
    ReadResult r;
    r.ok = mm.ReadMessage(index, r.unread, r.number, r.timestamp, r.msg);
    return r;
}

int WaitForIndication(EarlierTelvara& mm, std::chrono::milliseconds deadline) {
    // Remains the result if no indication is taken before the deadline.
    std::int16_t index = -1;
    PumpUntilTaken([&] { return mm.CheckMessages(index); }, deadline);
    return index;
}

void SimulatedModemTest::Start(const ModemSimOptions& options) {
    sim = std::make_unique<ModemSim>(options, 1);
    ASSERT_TRUE(sim->Started()) << sim->Error();
    mm = MakeDriver();
    ASSERT_TRUE(ConnectQuietly(*mm, 1));
}

void SimulatedModemTest::TearDown() {
    // The driver goes first, while the modem at the other end of its port still exists.
    mm.reset();
    sim.reset();
}

std::string MessageBlock(const std::string& from, const std::string& text,
                         const std::string& status, int index) {
    // An `index` of 0 or less omits the line; 7 gives "index 7" ahead of the status.
    std::string block = index > 0 ? "index " + std::to_string(index) + "\n" : "";
    return block + "status " + status + "\nfrom " + from + "\ntime 07/04/30,14:05:09-20\ntext " +
           text + "\n\n";
}
