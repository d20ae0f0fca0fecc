/*
 * Wraps another SerialPortControl and reports written text, non-empty reads and SerialPortError
 * failures to the observer. A write is reported before it is handed on, a read after the inner
 * control has returned it. secret_ links the two directions: OutputSecret fills it, Input masks
 * with it, and the next write of either kind wipes it. The getters and OnComm pass straight
 * through, so an error from them is not reported.
 */
#include "observed_serial_port_control.h"

#include <algorithm>

namespace {

constexpr std::string_view kSecretShown = "****";

// The text with every whole occurrence of the secret shown as "****".
std::string Masked(std::string_view text, std::string_view secret) {
    std::string masked;
    for (std::size_t at = 0; at < text.size();) {
        // An empty secret would be found at every position without moving `at` on, and the loop
        // would not end, so it counts as not found. With npos the length given to substr reaches
        // past the end and takes the rest of the text.
        const std::size_t found = secret.empty() ? std::string_view::npos : text.find(secret, at);
        masked += text.substr(at, found - at);
        if (found == std::string_view::npos)
            break;
        masked += kSecretShown;
        at = found + secret.size();
    }
    return masked;
}

// clear() alone would leave the characters in the buffer; writing through a volatile pointer keeps
// the compiler from dropping the zeroing.
void Forget(std::string& secret) {
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
    secret.clear();
}

}  // namespace

ObservedSerialPortControl::ObservedSerialPortControl(std::unique_ptr<SerialPortControl> inner,
                                                     std::shared_ptr<SerialPortObserver> observer)
    : inner_(std::move(inner)), observer_(std::move(observer)) {}

template <typename Operation>
auto ObservedSerialPortControl::Observed(Operation operation) -> decltype(operation()) {
    try {
        return operation();
    } catch (const SerialPortError& error) {
        observer_->Failed(error);
        // The bare throw passes on the same exception object, with its derived type kept.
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

void ObservedSerialPortControl::PortDevice(const std::string& device) {
    Observed([&] { inner_->PortDevice(device); });
}

void ObservedSerialPortControl::PortOpen(bool open) {
    Observed([&] { inner_->PortOpen(open); });
}

bool ObservedSerialPortControl::PortOpen() const {
    return inner_->PortOpen();
}

void ObservedSerialPortControl::Output(const std::string& text) {
    Forget(secret_);
    // Told before it goes: a write that fails was still asked for.
    observer_->Written(text);
    Observed([&] { inner_->Output(text); });
}

void ObservedSerialPortControl::OutputSecret(const std::string& text, SecretPart secret) {
    Forget(secret_);
    // A start past the end would make substr throw, so it is held to the text's size and gives an
    // empty secret, which masks nothing.
    secret_ = text.substr(std::min(secret.start, text.size()), secret.length);
    observer_->Written(Masked(text, secret_));
    Observed([&] { inner_->OutputSecret(text, secret); });
}

std::string ObservedSerialPortControl::Input() {
    std::string text = Observed([&] { return inner_->Input(); });
    if (!text.empty())
        observer_->Read(secret_.empty() ? text : Masked(text, secret_));
    return text;
}

int ObservedSerialPortControl::CommEvent() const {
    return inner_->CommEvent();
}

void ObservedSerialPortControl::OnComm(std::function<void()> handler) {
    inner_->OnComm(std::move(handler));
}
