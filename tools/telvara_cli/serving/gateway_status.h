#pragma once

#include <functional>
#include <optional>
#include <string>

#include "event_pump.h"
#include "message_storage.h"
#include "message_store.h"

class Telvara;

// What serve tells the store of its modem for telvara status (and for signal and info while
// it holds the port): the modem's maker and model once it is prepared, and once a minute its
// signal (AT+CSQ), its registration (AT+CREG?) and the use of its storage as serve counts it,
// kept in the store when it changed.
class GatewayStatus {
public:
    using Clock = EventPump::Clock;
    static constexpr auto kEvery = std::chrono::minutes(1);

    // `storeFailed`: the store did not take it (the serve's hold on its store decides what
    // that means and says it).
    GatewayStatus(Telvara& mm, MessageStore& store, std::string modem,
                  std::function<std::optional<StorageUse>()> storage,
                  std::function<void()> storeFailed);

    // The modem was prepared (at start, or come back): who it is; what it hears is due now.
    void Prepared();
    // What it hears, when a minute has passed since it was last asked; true when it was asked.
    bool AskWhenDue();
    const GatewayModemStatus& Heard() const { return heard_; }

private:
    void Ask();

    Telvara& mm_;
    MessageStore& store_;
    const std::string modem_;
    std::function<std::optional<StorageUse>()> storage_;
    std::function<void()> storeFailed_;
    GatewayModemStatus heard_;
    std::optional<GatewayModemStatus> kept_;  // what the store has
    Clock::time_point asked_;
};

// AT+CREG?'s <stat> (TS 27.007 7.2) in words: registered, searching, denied, unknown, roaming,
// not registered; empty for a line that does not read.
std::string RegistrationOf(const std::string& line);
