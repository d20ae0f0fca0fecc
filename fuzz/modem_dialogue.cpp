// The driver against a modem that answers anything: the receive router and its queues fed in
// random pieces, with the operations that take lines out of them in between.
#include <cstdlib>
#include <memory>

#include "fuzz_input.h"
#include "scripted_modem.h"
#include "telvara.h"

namespace {

void Check(bool holds) {
    if (!holds)
        std::abort();
}

void ArriveSomePieces(FuzzInput& input, ScriptedSerialPort& port) {
    const int pieces = input.IntInRange(0, 4);
    for (int i = 0; i < pieces; ++i) port.Arrive(input.Text(128));
}

void RunOperation(FuzzInput& input, Telvara& driver) {
    std::string text, number, timestamp, msg;
    std::int16_t index = 0;
    std::int16_t strength = 0;
    bool unread = false;
    switch (input.IntInRange(0, 9)) {
        case 0:
            driver.SendATCommand("AT", text, static_cast<std::int16_t>(input.IntInRange(0, 3)));
            break;
        case 1:
            if (driver.ReadMessage(static_cast<std::int16_t>(input.IntInRange(-2, 300)), unread,
                                   number, timestamp, msg))
                Check(msg.find("\r\n") == std::string::npos);
            break;
        case 2:
            driver.CheckMessages(index);
            break;
        case 3:
            driver.ListMessages();
            break;
        case 4:
            if (driver.CheckListMessages(index, unread, number, timestamp, msg))
                Check(msg.find("\r\n") == std::string::npos);
            break;
        case 5:
            driver.GetSignalQuality(strength);
            break;
        case 6:
            driver.GetSubscriberNumber(text);
            break;
        case 7:
            driver.GetClock(text);
            break;
        case 8:
            driver.SendMessage("5551234567", input.Text(32));
            break;
        case 9:
            driver.SendMessageTPDU("5551234567", "48656C6C6F");
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    auto owned = std::make_unique<ScriptedSerialPort>();
    auto* port = owned.get();
    ScriptedPump pump(*port);
    Telvara driver(std::move(owned), pump);
    driver.Connect(1);
    // A tick that runs nested in the waits, as the SMS client's poll does.
    pump.betweenEvents = [&] {
        std::int16_t index = 0;
        driver.CheckMessages(index);
    };
    while (input.RemainingBytes() > 0) {
        ArriveSomePieces(input, *port);
        RunOperation(input, driver);
        Check(!driver.Busy());
    }
    return 0;
}
