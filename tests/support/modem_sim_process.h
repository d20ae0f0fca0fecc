#pragma once

// Starts build/bin/modem-sim as a child process for end-to-end tests: a simulated GSM modem on
// a pseudo-terminal, reached by the driver as a COM port.
//
//   ModemSimOptions options;
//   options.number = "5551234567";
//   ModemSim sim(options, 1);            // COM1 now names the simulator's pty
//   ASSERT_TRUE(sim.Started()) << sim.Error();
//   Telvara mm(std::make_unique<QtSerialPortControl>(), ProgramEventPump());
//   ASSERT_TRUE(mm.Connect(1));
//
// Two simulators on one network (a message sent to the other's number arrives there):
//
//   ModemSimNetwork net("5550000001", "5550000002", 1, 2);   // COM1 and COM2
//   ASSERT_TRUE(net.Started()) << net.Error();
//
// The simulator binary is found through TELVARA_BIN_DIR, which the test runner sets.
// Nothing here uses Qt or GoogleTest.

#include <sys/types.h>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

// Faults the simulator plays on request. Commands are counted from 1, every AT command line.
struct ModemSimFaults {
    int delayMs = 0;       // wait this long before each answer (and the prompt)
    int silentAfter = -1;  // answer this many commands, then stay silent (-1: never)
    int silentFor = 0;     // ... for this many commands, then answer again (0: for good)
    int garbageAt = 0;     // garbage lines before the answer to this command (0: never)
    int burstAt = 0;       // a burst of unsolicited lines before the answer to this command
    int burstLines = 0;    // lines in that burst (0: the simulator's default)
    int hangupAt = 0;      // hang up in the middle of the answer to this command; a new pty
                           // then appears at the same link path
};

struct ModemSimOptions {
    std::string number;        // own number: AT+CNUM answers it, the network delivers to it
    std::string networkDir;    // shared network folder; empty: the modem is alone
    std::string messagesFile;  // stored messages at start (modem-sim's message format)
    std::string messages;      // or their text, written to a file in the temp dir
    std::string profile;       // built-in profile name or profile file; empty: "standard"
    std::string profileText;   // or a profile's text, written to a file in the temp dir
    ModemSimFaults faults;
    std::vector<std::string> extraArgs;  // further modem-sim options, passed as they stand
};

class ModemSim {
public:
    // Starts the simulator with its link in a fresh temp dir and points TELVARA_COM<comPort>
    // at it. Waits until the link exists (at most startDeadline).
    explicit ModemSim(const ModemSimOptions& options = {}, int comPort = 1,
                      std::chrono::milliseconds startDeadline = std::chrono::seconds(10));
    // Ends the simulator (SIGTERM, then SIGKILL), reaps it and removes its temp dir.
    ~ModemSim();
    ModemSim(const ModemSim&) = delete;
    ModemSim& operator=(const ModemSim&) = delete;

    // The simulator's process ends (SIGTERM) and its link goes with it, as a USB modem that
    // resets goes away.
    void EndProcess();
    // It starts again on the same link, with `messages` (modem-sim's message format) stored
    // when given, else as it first started. True once the link is there again.
    bool StartAgain(const std::string& messages = {});

    bool Started() const { return error_.empty(); }
    const std::string& Error() const { return error_; }  // why it did not start
    const std::string& LinkPath() const { return link_; }
    int ComPort() const { return comPort_; }
    pid_t Pid() const { return pid_; }

    // Every command line the simulator received so far, one per entry, without the CR.
    std::vector<std::string> ReceivedCommands() const;
    // Waits until the simulator has received at least `count` command lines.
    bool WaitForCommands(std::size_t count, std::chrono::milliseconds deadline) const;
    // Waits until it has received a command line that begins with `prefix` ("AT+CNMI=2").
    bool WaitForCommand(const std::string& prefix, std::chrono::milliseconds deadline) const;
    // Waits until the simulator notes an event that begins with `note`: "hung up",
    // "lost on the closed port: ...", "dropped: nobody has the number ...", "storage full: ...".
    bool WaitForNote(const std::string& note, std::chrono::milliseconds deadline) const;
    // How many of its notes so far begin with `note`.
    int CountNotes(const std::string& note) const;

private:
    std::vector<std::string> LogLines() const;
    bool Launch(const std::vector<std::string>& args);
    bool WaitForLink(std::chrono::milliseconds deadline);
    void Stop();

    std::vector<std::string> args_;
    std::string tempDir_;
    std::string link_;
    std::string log_;
    int comPort_;
    pid_t pid_ = -1;
    std::string error_;
};

// Two simulators that share one network folder (a fresh temp dir).
class ModemSimNetwork {
public:
    ModemSimNetwork(const std::string& firstNumber, const std::string& secondNumber,
                    int firstComPort = 1, int secondComPort = 2, ModemSimOptions firstOptions = {},
                    ModemSimOptions secondOptions = {});
    ~ModemSimNetwork();
    ModemSimNetwork(const ModemSimNetwork&) = delete;
    ModemSimNetwork& operator=(const ModemSimNetwork&) = delete;

    bool Started() const { return first_->Started() && second_->Started(); }
    std::string Error() const { return first_->Error() + second_->Error(); }
    ModemSim& First() { return *first_; }
    ModemSim& Second() { return *second_; }
    const std::string& NetworkDir() const { return networkDir_; }

private:
    std::string networkDir_;
    std::unique_ptr<ModemSim> first_;
    std::unique_ptr<ModemSim> second_;
};
