#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

#include "event_pump.h"

// Brings a modem back after its port went away (a USB modem that reset and came back, a
// simulator started again on the same link): once started, it tries to open the same port
// every `interval` until a try succeeds or its owner stops it.
//
// It runs on the Qt event loop of its thread, so a window and a command-line program use it
// alike; a program without a loop of its own waits in WaitUntilBack.
//
//   PortReconnection again([&] { return mm.Connect(port) && Prepare(mm); });
//   again.OnBack([&] { say "Connected to port N again"; go on });
//   mm.OnPortLost([&] { say "The modem went away"; again.Start(); });
//   ...
//   again.Stop();  // the user disconnected
class PortReconnection {
public:
    static constexpr std::chrono::milliseconds kInterval{2000};

    // Opens the port and prepares the modem as the program's Connect does: true when the modem
    // is back; on false it leaves the port closed. It runs from a timer tick and may pump
    // events; no second try starts meanwhile.
    using Attempt = std::function<bool()>;

    explicit PortReconnection(Attempt attempt, std::chrono::milliseconds interval = kInterval);
    PortReconnection(const PortReconnection&) = delete;
    PortReconnection& operator=(const PortReconnection&) = delete;

    // Runs after each try that brought the modem back.
    void OnBack(std::function<void()> back) { back_ = std::move(back); }
    // The port went away: the first try comes one interval from now. While trying, nothing
    // changes.
    void Start();
    // No more tries: the user disconnected, or connected by hand, or the program ends.
    void Stop();
    bool Trying() const { return trying_; }
    // Pumps events until the modem is back (true), or until `stop` holds or the trying was
    // stopped (false). For a program that has nothing else to do meanwhile.
    bool WaitUntilBack(EventPump& pump, const std::function<bool()>& stop);

private:
    void Try();

    Attempt attempt_;
    std::function<void()> back_;
    QTimer timer_;
    bool trying_ = false;
    bool attempting_ = false;
    int comebacks_ = 0;
};
