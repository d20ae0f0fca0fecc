#pragma once

#include <chrono>
#include <optional>
#include <string>

// The modem's real-time clock of AT+CCLK (TS 27.007 8.15): "yy/MM/dd,hh:mm:ss±zz", the zone
// in quarter hours. It runs at the computer's pace from wherever it was set.
struct ModemClock {
    std::chrono::seconds offset{0};  // the clock's time, read as UTC, less the computer's UTC
    int zoneQuarters = 0;
};

// The computer's local time and zone.
ModemClock ComputerClock();
std::string ClockText(const ModemClock& clock);
// A clock set to `text`; the zone may be left out unless required (then `current`'s stays).
std::optional<ModemClock> ClockOfText(const std::string& text, bool zoneRequired,
                                      const ModemClock& current);
