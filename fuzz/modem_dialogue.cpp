// The driver against a modem that answers anything: the receive router and its queues fed in
// random pieces, with the operations that take lines out of them in between. Afterwards a
// reconnect and a clean listing must list exactly its messages.
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "final_result.h"
#include "fuzz_input.h"
#include "scripted_modem.h"
#include "telvara.h"
#include "unsolicited_result.h"

namespace {

void Check(bool holds) {
    if (!holds)
        std::abort();
}

// A text is taken whole: past its first line it holds no line that only the modem sends (an
// unsolicited code, a final result after a blank line, in a listing the next header).
void CheckText(const std::string& msg, bool listed) {
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = msg.find("\r\n", start);
        lines.push_back(msg.substr(start, end - start) + "\r\n");
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        Check(ClassifyUnsolicited(lines[i]) == Unsolicited::None);
        Check(lines[i - 1] != "\r\n" || !IsFinalResult(lines[i]));
        Check(!listed || !lines[i].starts_with("+CMGL:"));
    }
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
    switch (input.IntInRange(0, 11)) {
        case 0:
            driver.SendATCommand("AT", text, static_cast<std::int16_t>(input.IntInRange(0, 3)));
            break;
        case 1:
            if (driver.ReadMessage(static_cast<std::int16_t>(input.IntInRange(-2, 300)), unread,
                                   number, timestamp, msg))
                CheckText(msg, false);
            break;
        case 2:
            driver.CheckMessages(index);
            break;
        case 3:
            driver.ListMessages();
            break;
        case 4:
            if (driver.CheckListMessages(index, unread, number, timestamp, msg))
                CheckText(msg, true);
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
        case 10:
            driver.EndListing();
            break;
        case 11:
            driver.CheckListEnd(unread);
            break;
    }
}

// Texts of a clean listing: the first line of a text is text, whatever it looks like.
const char* const kListedTexts[] = {"Hello",
                                    "RING",
                                    "NO CARRIER",
                                    "+CMTI: \"SM\",9",
                                    "+CMGL: 1,\"REC READ\",\"1\",,\"t\"",
                                    "OK",
                                    "> x",
                                    "",
                                    "^RSSI:15",
                                    "two\r\nlines",
                                    "blank\r\n\r\nbetween",
                                    "ERROR"};

// Whatever came before: a reconnect and a clean listing of `texts` give exactly those.
void CheckCleanListing(ScriptedSerialPort& port, ScriptedPump& pump, Telvara& driver,
                       const std::vector<const char*>& texts) {
    driver.Disconnect();
    pump.DoEvents();  // what was still on the way meets a closed port
    driver.Connect(1);
    Check(driver.ListMessages());
    std::string listing;
    for (std::size_t i = 0; i < texts.size(); ++i)
        listing += "\r\n+CMGL: " + std::to_string(i + 1) +
                   ",\"REC READ\",\"+1555\",,\"07/04/30,14:05:09-20\"\r\n" + texts[i] + "\r\n";
    port.Arrive(listing + "\r\nOK\r\n");
    pump.DoEvents();
    std::string number, timestamp, msg;
    std::int16_t index = 0;
    bool unread = true;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        Check(driver.CheckListMessages(index, unread, number, timestamp, msg));
        Check(index == static_cast<std::int16_t>(i + 1) && msg == texts[i] && !unread);
    }
    Check(!driver.CheckListMessages(index, unread, number, timestamp, msg));
}

// The listing to check, chosen from the input without taking from it.
std::vector<const char*> ListedTexts(const std::uint8_t* data, std::size_t size) {
    std::vector<const char*> texts(size % 8);
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = kListedTexts[(data[i] + i) % std::size(kListedTexts)];
    return texts;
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
    CheckCleanListing(*port, pump, driver, ListedTexts(data, size));
    return 0;
}
