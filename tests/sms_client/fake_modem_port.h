#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fake_serial_port.h"

// A serial port whose modem answers from a table, delivered as receive events through the Qt
// event loop, so the windows' real event pump runs as with a tty.
class FakeModemPort : public FakeSerialPort {
public:
    // The answer to a command line (without its CR). Unknown commands get OK; "AT+CMGS=..."
    // gets the prompt, and the text after it the report of a sent message.
    std::map<std::string, std::string> answers;
    // In PDU mode (AT+CMGF=0) the listing (AT+CMGL=4) and the reads are the PDU form of the
    // text-mode answers above: each message as the SMS-DELIVER of its text.
    // Answers that replace those above while the character set is "HEX".
    std::map<std::string, std::string> hexAnswers;
    std::string sentReport = "\r\n+CMGS: 7\r\n\r\nOK\r\n";
    // Runs when a command line or a message text has been written, before it is answered.
    std::function<void(const std::string&)> onWritten;
    std::vector<std::string> written;  // command lines and message texts, without terminators

    // Answers wait until Release().
    void Hold() { holding_ = true; }
    void Release();
    // Text that arrives from the modem unasked.
    void Arrive(const std::string& text);
    int Count(const std::string& line) const;

protected:
    void Written(const std::string& text) override;

private:
    void Handle(const std::string& line);
    std::string AnswerTo(const std::string& line);
    void DeliverLater(const std::string& text);
    std::string PduAnswerTo(const std::string& line);

    QObject context_;  // deliveries still queued die with the port
    std::string output_;
    std::string held_;
    bool holding_ = false;
    bool awaitingText_ = false;
    bool hex_ = false;
    bool pdu_ = false;
};
