#pragma once

// The windows against modem-sim on a pseudo-terminal, with a fault played at one command, and a
// second simulated phone on the same network that sends messages to the first.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#include "telvara.h"

#include "event_loop_wait.h"
#include "message_box.h"
#include "modem_sim_process.h"
#include "qt_event_pump.h"

using namespace std::chrono_literals;

inline const std::string kOwnNumber = "5551230001";    // the window's modem, on COM1
inline const std::string kOtherNumber = "5551230002";  // the other phone, on COM2

// Failures show texts, not the characters' bytes.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// What the modem does wrong, at one command of the operation under test.
enum class Fault { Silent, Garbage, Burst, HangUp };
const char* FaultName(Fault fault);
inline void PrintTo(Fault fault, std::ostream* os) {
    *os << FaultName(fault);
}

// The simulator's faults for `fault` at command `at` (counted from 1 since the simulator
// started). A silent modem stays silent for `silentCommands` commands from there on, so that
// the rest of the operation goes unanswered too and the modem answers again afterwards.
ModemSimFaults FaultAt(Fault fault, int at, int silentCommands);

// Deadlines short enough for a test that expects a timeout.
inline TelvaraDeadlines ShortDeadlines() {
    return {300ms, 300ms, 300ms};
}
// Deadlines that only a close of the window can cut short within a test.
inline TelvaraDeadlines LongDeadlines() {
    return {30s, 30s, 30s};
}

// Runs `action` once, from the event loop, as soon as `ready` holds; checked every few ms, also
// while a window waits in the driver (the action then runs nested in that wait).
class WhenReady {
public:
    WhenReady(std::function<bool()> ready, std::function<void()> action);
    ~WhenReady();
    WhenReady(const WhenReady&) = delete;
    WhenReady& operator=(const WhenReady&) = delete;
    bool Done() const { return done_; }

private:
    struct Poll;
    std::unique_ptr<Poll> poll_;
    bool done_ = false;
};

// The other phone: a driver on COM2 with an event pump of its own, so that its waits are not
// the windows' waits (their nested ticks run as they would with a phone elsewhere).
class OtherPhone {
public:
    OtherPhone();
    ~OtherPhone();
    bool Ready() const { return ready_; }
    // Sends a text message to the window's modem; true when the network took it.
    bool SendText(const std::string& text);
    // Sends 8-bit data (hex digits) in PDU mode.
    bool SendData(const std::string& hex);

private:
    QtEventPump pump_;
    std::unique_ptr<Telvara> modem_;
    bool ready_ = false;
};

// Each case: a fresh working directory, message boxes answered and recorded, the program's
// pump not quitting, and the two simulators started (`Start`).
class FaultTest : public ::testing::Test {
public:
    FaultTest();
    ~FaultTest() override;

    // Starts the window's modem (with `faults`, and `stored` messages in the simulator's file
    // format) and the other phone's, on one network.
    void Start(const ModemSimFaults& faults, const std::string& stored = {});
    ModemSim& Sim() { return network_->First(); }
    // Command lines the window's modem has received so far.
    int Commands() { return static_cast<int>(Sim().ReceivedCommands().size()); }
    // Waits until the window's modem has received `count` command lines.
    bool WaitForCommands(int count) { return Sim().WaitForCommands(count, 5s); }
    OtherPhone& Phone();

    QStringList BoxTexts() const;
    static std::string ReadFile(const QString& path);

    std::vector<MessageBoxRequest> boxes;

private:
    QTemporaryDir workingDir_;
    QString previousDir_;
    std::unique_ptr<ModemSimNetwork> network_;
    std::unique_ptr<OtherPhone> phone_;
};
