#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "fault_plan.h"
#include "modem_engine.h"
#include "network.h"
#include "profile.h"
#include "pty_line.h"
#include "sim_options.h"

// The simulator's loop: the pty line, the network's inbox and the end signal, each waited on
// with poll; the engine answers and the fault plan spoils answers on request.
class Simulator {
public:
    Simulator(const SimOptions& options, Profile profile, MessageStore store);
    // Runs until SIGTERM or SIGINT; the exit status.
    int Run();

private:
    bool Start(std::string& error);
    void TakeInput();
    void TakeNetwork();
    bool ReceivingStorageHasRoom() const;
    // The network's status reports, when they are due.
    int MsUntilNextReport() const;
    void TakeDueReports();
    void Play(Replies& replies);
    // Adds the answer, spoilt as the faults say, to `out`. False when the line was hung up
    // (the rest of the replies are lost).
    bool PlayAnswer(const Reply& reply, std::string& out);
    void HangUp(const std::string& bytes);
    void TakeOpenings();
    // Writes to the line; what the closed port cannot take is noted in the log.
    void Send(const std::string& bytes);
    void Log(const std::string& line);

    SimOptions options_;
    Profile profile_;
    MessageStore store_;
    FaultPlan faults_;
    // Before the line: the link is let go before the number, so that a simulator waiting for
    // the number finds the link free too.
    std::unique_ptr<FolderNetwork> network_;
    PtyLine line_;
    ModemEngine engine_;
    std::ofstream log_;
    int lastSpoiled_ = 0;  // the command whose answer the last fault was played on
    int signals_ = -1;
    bool inboxWaiting_ = false;  // the network holds messages that the storage had no room for
};
