#include "fake_modem_port.h"

#include <QTimer>
#include <algorithm>

void FakeModemPort::Written(const std::string& text) {
    output_ += text;
    std::size_t end = 0;
    while ((end = output_.find_first_of("\r\x1a")) != std::string::npos) {
        const std::string line = output_.substr(0, end);
        output_.erase(0, end + 1);
        Handle(line);
    }
}

void FakeModemPort::Handle(const std::string& line) {
    written.push_back(line);
    if (onWritten)
        onWritten(line);
    const std::string answer = AnswerTo(line);
    if (holding_)
        held_ += answer;
    else
        DeliverLater(answer);
}

std::string FakeModemPort::AnswerTo(const std::string& line) {
    if (awaitingText_) {
        awaitingText_ = false;
        return sentReport;
    }
    if (line.starts_with("AT+CSCS="))
        hex_ = line == "AT+CSCS=\"HEX\"";
    if (const auto found = hexAnswers.find(line); hex_ && found != hexAnswers.end())
        return found->second;
    if (const auto found = answers.find(line); found != answers.end())
        return found->second;
    if (line.starts_with("AT+CMGS=")) {
        awaitingText_ = true;
        return "\r\n> ";
    }
    return "\r\nOK\r\n";
}

void FakeModemPort::Release() {
    holding_ = false;
    DeliverLater(std::exchange(held_, {}));
}

void FakeModemPort::Arrive(const std::string& text) {
    DeliverLater(text);
}

void FakeModemPort::DeliverLater(const std::string& text) {
    if (text.empty())
        return;
    QTimer::singleShot(0, &context_, [this, text] { Deliver(text); });
}

int FakeModemPort::Count(const std::string& line) const {
    return static_cast<int>(std::count(written.begin(), written.end(), line));
}
