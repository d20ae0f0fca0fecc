#include "observed_serial_port_control.h"

ObservedSerialPortControl::ObservedSerialPortControl(std::unique_ptr<SerialPortControl> inner,
                                                     std::shared_ptr<SerialPortObserver> observer)
    : inner_(std::move(inner)), observer_(std::move(observer)) {}

template <typename Operation>
auto ObservedSerialPortControl::Observed(Operation operation) -> decltype(operation()) {
    try {
        return operation();
    } catch (const SerialPortError& error) {
        observer_->Failed(error);
        throw;
    }
}

void ObservedSerialPortControl::Settings(const std::string& settings) {
    Observed([&] { inner_->Settings(settings); });
}

void ObservedSerialPortControl::Handshaking(int mode) {
    Observed([&] { inner_->Handshaking(mode); });
}

void ObservedSerialPortControl::InputLen(int length) {
    Observed([&] { inner_->InputLen(length); });
}

void ObservedSerialPortControl::RThreshold(int count) {
    Observed([&] { inner_->RThreshold(count); });
}

void ObservedSerialPortControl::InputMode(int mode) {
    Observed([&] { inner_->InputMode(mode); });
}

void ObservedSerialPortControl::CommPort(std::int16_t port) {
    Observed([&] { inner_->CommPort(port); });
}

std::int16_t ObservedSerialPortControl::CommPort() const {
    return inner_->CommPort();
}

void ObservedSerialPortControl::PortOpen(bool open) {
    Observed([&] { inner_->PortOpen(open); });
}

bool ObservedSerialPortControl::PortOpen() const {
    return inner_->PortOpen();
}

void ObservedSerialPortControl::Output(const std::string& text) {
    // Told before it goes: a write that fails was still asked for.
    observer_->Written(text);
    Observed([&] { inner_->Output(text); });
}

std::string ObservedSerialPortControl::Input() {
    std::string text = Observed([&] { return inner_->Input(); });
    if (!text.empty())
        observer_->Read(text);
    return text;
}

int ObservedSerialPortControl::CommEvent() const {
    return inner_->CommEvent();
}

void ObservedSerialPortControl::OnComm(std::function<void()> handler) {
    inner_->OnComm(std::move(handler));
}
