#pragma once

#include <chrono>

#include "event_pump.h"

class EarlierTelvara;

// A modem that stopped answering while its port stays open shows only in commands that get no
// word. A program that waits long between commands asks "AT" once the line has been quiet for
// a while, so the driver's count of silent commands finds such a modem.
class KeepAlive {
public:
    using Clock = EventPump::Clock;
    // `quiet`: how long after the last exchange "AT" is asked; zero: never.
    KeepAlive(EarlierTelvara& mm, Clock::duration quiet) : mm_(mm), quiet_(quiet) {}

    // Something was exchanged with the modem just now.
    void Exchanged() { last_ = Clock::now(); }
    // "AT", when the quiet time has passed since the last exchange.
    void AskWhenQuiet();

private:
    EarlierTelvara& mm_;
    Clock::duration quiet_;
    Clock::time_point last_ = Clock::now();
};
