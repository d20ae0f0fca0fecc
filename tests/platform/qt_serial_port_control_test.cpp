/*
 * Runs the real serial port control against a pseudo-terminal, with the test answering from the
 * master side as the modem would. COM9 is pointed at the slave through its environment variable,
 * so opening, locking, errors and hang-up go through the operating system. Received data and port
 * loss arrive as events, so a case has to pump before it can see them. The last cases check the
 * event pump alone: that a wait ends on its condition, its deadline or a quit.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "qt_event_pump.h"
#include "qt_serial_port_control.h"
#include "serial_port_factory.h"
#include "test_folder.h"

namespace {

using namespace std::chrono_literals;

// A pseudo-terminal whose slave stands in for COM9; the test plays the modem on the master.
class PtyPort : public ::testing::Test {
protected:
    void SetUp() override {
        termios raw{};
        // Raw mode turns off the terminal's echo and its translation of line ends, so that "AT\r"
        // and "\r\nOK\r\n" cross unchanged.
        cfmakeraw(&raw);
        char name[256] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, &raw, nullptr), 0);
        setenv("TELVARA_COM9", name, 1);
        // ReadMaster reads inside the pump's condition; a blocking read with nothing waiting would
        // halt the pump and its deadline with it.
        fcntl(master_, F_SETFL, O_NONBLOCK);
        control.Settings("115200,N,8,1");
        control.RThreshold(1);
        control.CommPort(9);
    }
    void TearDown() override {
        unsetenv("TELVARA_COM9");
        if (master_ >= 0)
            close(master_);
        close(slave_);
    }

    // Collects from the master until the wanted number of bytes is there, reading whatever is
    // available each time the pump checks the condition. After five seconds it returns what it
    // has, so a missing write fails the comparison instead of hanging the test.
    std::string ReadMaster(std::size_t bytes) {
        std::string got;
        QSocketNotifier readable(master_, QSocketNotifier::Read);  // wakes the pump
        ProgramEventPump().PumpUntil(
            [&] {
                char buffer[256];
                const auto n = read(master_, buffer, sizeof buffer);
                if (n > 0)
                    got.append(buffer, static_cast<std::size_t>(n));
                return got.size() >= bytes;
            },
            EventPump::Clock::now() + 5s);
        return got;
    }
    void WriteMaster(const std::string& text) {
        ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Closing the master is how a pseudo-terminal loses its other end. The -1 tells TearDown that
    // the descriptor is already closed; closing it again could hit a number reused by something
    // else.
    void HangUp() {
        close(master_);
        master_ = -1;
    }

    TestFolder folder_;
    QtSerialPortControl control;
    int master_ = -1;
    int slave_ = -1;
};

TEST_F(PtyPort, WritesAndReceivesThroughTheDevice) {
    std::string received;
    control.OnComm([&] {
        if (control.CommEvent() == comEvReceive)
            received += control.Input();
    });
    control.PortOpen(true);
    EXPECT_TRUE(control.PortOpen());
    EXPECT_EQ(control.CommPort(), 9);
    control.Output("AT\r");
    EXPECT_EQ(ReadMaster(3), "AT\r");
    WriteMaster("\r\nOK\r\n");
    // The answer may arrive in several pieces, so the wait counts the six bytes of "\r\nOK\r\n"
    // and not the events.
    ProgramEventPump().PumpUntil([&] { return received.size() >= 6; },
                                 EventPump::Clock::now() + 5s);
    EXPECT_EQ(received, "\r\nOK\r\n");
    control.PortOpen(false);
    EXPECT_FALSE(control.PortOpen());
}

TEST_F(PtyPort, FailingOperationsRaiseDescribedErrors) {
    // Reading and writing need an open port and raise an error before that, while the calls after
    // the opening are refused because the port is open or the parity letter is invalid.
    EXPECT_THROW(control.Output("AT\r"), SerialPortError);
    EXPECT_THROW(control.Input(), SerialPortError);
    control.PortOpen(true);
    EXPECT_THROW(control.PortOpen(true), SerialPortError);
    EXPECT_THROW(control.CommPort(3), SerialPortError);
    EXPECT_THROW(control.Settings("115200,Q,8,1"), SerialPortError);
    control.PortOpen(false);
    control.PortOpen(false);  // closing a closed port is no error
}

TEST_F(PtyPort, MissingDeviceNamesItselfInTheError) {
    // SetUp has already chosen COM9, so this works only because the variable is looked up when the
    // port is opened.
    setenv("TELVARA_COM9", folder_.File("no-such-tty").c_str(), 1);
    try {
        control.PortOpen(true);
        FAIL() << "opened a missing device";
    } catch (const SerialPortError& error) {
        // The text gives the COM name, the device behind it and the system's reason, so a wrong
        // variable can be recognised from the message.
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open COM9 (" + folder_.File("no-such-tty") +
                      "): No such file or directory");
    }
    EXPECT_FALSE(control.PortOpen());
}

// One program on a port at a time: a second opening of the device, by its own name or by
// another (a symlink, as /dev/serial/by-id/ has), is refused as in use until the first closes.
TEST_F(PtyPort, APortHeldElsewhereIsInUse) {
    control.PortOpen(true);
    const std::string device = std::getenv("TELVARA_COM9");
    const std::string link = folder_.File("held-port");
    ASSERT_EQ(symlink(device.c_str(), link.c_str()), 0);
    // Both names lead to the same terminal, so the second round shows that the hold is on the
    // device and not on the spelling of its path. The message repeats the name that COM8 was
    // given.
    for (const std::string& name : {device, link}) {
        setenv("TELVARA_COM8", name.c_str(), 1);
        QtSerialPortControl second;
        second.CommPort(8);
        try {
            second.PortOpen(true);
            ADD_FAILURE() << name << " opened while COM9 holds it";
        } catch (const PortOpenError& error) {
            EXPECT_TRUE(error.InUse()) << error.what();
            // A port in use is told apart from one the user has no rights to.
            EXPECT_FALSE(error.PermissionDenied());
            EXPECT_EQ(std::string(error.what()),
                      "COM8 (" + name + ") is in use by another program");
        }
        EXPECT_FALSE(second.PortOpen());
    }
    control.PortOpen(false);
    // A fresh control on the same device, still through the link, opens once the first has let go.
    QtSerialPortControl second;
    second.CommPort(8);
    EXPECT_NO_THROW(second.PortOpen(true));
    EXPECT_TRUE(second.PortOpen());
    unsetenv("TELVARA_COM8");
}

// A device chosen by its path: opened for itself, named by it in errors; CommPort selects
// COMn again.
TEST_F(PtyPort, ADeviceChosenByItsPath) {
    // Copied into a string, because the setenv below may invalidate the pointer that getenv
    // returned.
    const std::string device = std::getenv("TELVARA_COM9");
    // COM9 now leads nowhere, so an opening can succeed only through the path chosen next.
    setenv("TELVARA_COM9", folder_.File("no-such-tty").c_str(), 1);
    control.PortDevice(device);
    control.PortOpen(true);
    EXPECT_THROW(control.PortDevice(device), SerialPortError);  // already open
    control.Output("AT\r");
    EXPECT_EQ(ReadMaster(3), "AT\r");
    control.PortOpen(false);
    QtSerialPortControl second;
    second.PortDevice(device);
    // The first control still has the path as its choice after closing, so it can be opened again
    // without naming the device.
    control.PortOpen(true);
    try {
        second.PortOpen(true);
        ADD_FAILURE() << "opened while another holds it";
    } catch (const PortOpenError& error) {
        // Without a COM number the message starts with the path itself, unlike the "COM8 (...)"
        // form above.
        EXPECT_EQ(std::string(error.what()), device + " is in use by another program");
    }
    control.PortOpen(false);
    control.CommPort(9);
    EXPECT_THROW(control.PortOpen(true), PortOpenError);  // COM9's device again: missing
}

TEST_F(PtyPort, HangUpClosesThePortAndTellsTheOwner) {
    // Starts as true and is set from inside the event, so the wait ends only if the owner was told
    // and the port was closed by then.
    bool portWasOpen = true;
    control.OnComm([&] {
        if (control.CommEvent() == comEventPortLost)
            portWasOpen = control.PortOpen();
        else
            control.Input();
    });
    control.PortOpen(true);
    HangUp();
    const bool told =
        ProgramEventPump().PumpUntil([&] { return !portWasOpen; }, EventPump::Clock::now() + 5s);
    EXPECT_TRUE(told);
    EXPECT_FALSE(control.PortOpen());
}

// Every program makes its port through the factory, so TELVARA_TRACE reaches them all.
TEST_F(PtyPort, FactoryPortsAreTracedWhenTelvaraTraceIsSet) {
    const std::string path = folder_.File("factory-trace.txt");
    setenv("TELVARA_TRACE", path.c_str(), 1);
    // The first call gives the factory and the second makes a port. The variable is unset right
    // afterwards, yet the port goes on tracing, so it is read no later than when the port is made.
    auto traced = QtSerialPorts()();
    unsetenv("TELVARA_TRACE");
    traced->CommPort(9);
    traced->PortOpen(true);
    traced->Output("AT\r");
    EXPECT_EQ(ReadMaster(3), "AT\r");
    traced->PortOpen(false);
    std::ifstream file(path);
    std::string line;
    ASSERT_TRUE(std::getline(file, line));
    // Only the end is compared, since the line starts with its time.
    EXPECT_TRUE(line.ends_with(" > AT\\r")) << line;
    // Off, the factory hands out the bare control: nothing stands between it and the driver.
    EXPECT_NE(dynamic_cast<QtSerialPortControl*>(QtSerialPorts()().get()), nullptr);
}

TEST(QtEventPump, WaitEndsWhenItsConditionHolds) {
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    EXPECT_TRUE(ProgramEventPump().PumpUntil([&] { return fired; }, EventPump::Clock::now() + 10s));
}

TEST(QtEventPump, WaitEndsAtItsDeadline) {
    // The deadline and the measurement share this starting point, so the wait may not end before
    // the full 50 ms have passed.
    const auto start = EventPump::Clock::now();
    EXPECT_FALSE(ProgramEventPump().PumpUntil([] { return false; }, start + 50ms));
    EXPECT_GE(EventPump::Clock::now() - start, 50ms);
}

TEST(QtEventPump, QuitEndsEveryWaitAtOnce) {
    bool innerInWait = false;
    QTimer::singleShot(10, [&] {
        // The timer fires while PumpUntil below is running, so the pump must report a wait here
        // and none after it has returned.
        innerInWait = ProgramEventPump().InWait();
        ProgramEventPump().RequestQuit();
    });
    // With a deadline an hour away and a condition that never holds, only the quit can end this
    // wait; it returns false, as a missed deadline does.
    EXPECT_FALSE(ProgramEventPump().PumpUntil([] { return false; }, EventPump::Clock::now() + 1h));
    EXPECT_TRUE(innerInWait);
    EXPECT_FALSE(ProgramEventPump().InWait());
    // The pump is shared by the whole program, so the quit is cleared to keep it from ending the
    // waits of later cases.
    ProgramEventPump().ResetQuitForTesting();
}

}  // namespace
