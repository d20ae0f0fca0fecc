#include "fake_modem_port.h"

#include <QTimer>

void FakeModemPort::Answer(std::string prefix, std::vector<std::string> pieces) {
    answers_.emplace_back(std::move(prefix), std::move(pieces));
}

void FakeModemPort::Arrive(const std::string& piece) {
    pending_.push_back(piece);
    QTimer::singleShot(0, &context_, [this] { DeliverNext(); });
}

void FakeModemPort::CommPort(std::int16_t port) {
    if (open_)
        throw SerialPortError("Port already open");
    port_ = port;
    portsSelected.push_back(port);
}

void FakeModemPort::PortOpen(bool open) {
    if (open && open_)
        throw SerialPortError("Port already open");
    if (open && refuseOpen)
        throw SerialPortError("Port not found");
    open_ = open;
}

void FakeModemPort::Output(const std::string& text) {
    if (!open_)
        throw SerialPortError("Operation valid only when the port is open");
    written += text;
    if (onWritten)
        onWritten(text);
    for (const auto& [prefix, pieces] : answers_) {
        if (!text.starts_with(prefix))
            continue;
        for (const auto& piece : pieces) Arrive(piece);
        return;
    }
}

std::string FakeModemPort::Input() {
    if (!open_)
        throw SerialPortError("Operation valid only when the port is open");
    std::string all;
    all.swap(input_);
    return all;
}

void FakeModemPort::DeliverNext() {
    if (pending_.empty())
        return;
    input_ += pending_.front();
    pending_.pop_front();
    if (open_ && onComm_)
        onComm_();
}
