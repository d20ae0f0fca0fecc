#pragma once

// A driver connected through QtSerialPortControl to a modem-sim on a pty, echo switched off.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "modem_sim_process.h"
#include "qt_event_pump.h"
#include "qt_serial_port_control.h"
#include "telvara.h"

struct ListedMessage {
    std::int16_t index = 0;
    bool unread = false;
    std::string number;
    std::string timestamp;
    std::string msg;
};

struct ReadResult {
    bool ok = false;
    bool unread = false;
    std::string number;
    std::string timestamp;
    std::string msg;
};

// Short deadlines for a test that expects a timeout.
inline TelvaraDeadlines ShortDeadlines() {
    using std::chrono::milliseconds;
    return {milliseconds(400), milliseconds(400), milliseconds(400)};
}

std::unique_ptr<Telvara> MakeDriver();
// Connects on `port` and switches echo off; false when either failed.
bool ConnectQuietly(Telvara& mm, int port);
// ListMessages, then CheckListMessages until `quiet` passes without a new entry.
std::vector<ListedMessage> ListAll(
    EarlierTelvara& mm, std::chrono::milliseconds quiet = std::chrono::milliseconds(500));
ReadResult Read(EarlierTelvara& mm, std::int16_t index);
// Pumps until a new-message indication is taken; its index, or -1 at the deadline.
int WaitForIndication(EarlierTelvara& mm, std::chrono::milliseconds deadline);
// Pumps events until `done` holds or the deadline passes.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline);
// Pumps until `take` (which takes something, such as CheckMessages) has succeeded once.
bool PumpUntilTaken(const std::function<bool()>& take, std::chrono::milliseconds deadline);

// One simulator on COM1 and its driver, connected with echo off.
class SimulatedModemTest : public ::testing::Test {
protected:
    void Start(const ModemSimOptions& options = {});
    void TearDown() override;

    std::unique_ptr<ModemSim> sim;
    std::unique_ptr<Telvara> mm;
};

// A message block of modem-sim's file format.
std::string MessageBlock(const std::string& from, const std::string& text,
                         const std::string& status = "REC UNREAD", int index = 0);
