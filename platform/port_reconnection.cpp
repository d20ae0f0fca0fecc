#include "port_reconnection.h"

namespace {
// A wait that `stop` may end is asked again this often.
constexpr std::chrono::milliseconds kStopCheck{250};
}  // namespace

PortReconnection::PortReconnection(Attempt attempt, std::chrono::milliseconds interval)
    : attempt_(std::move(attempt)) {
    timer_.setSingleShot(true);
    timer_.setInterval(interval);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Try(); });
}

void PortReconnection::Start() {
    if (trying_)
        return;
    trying_ = true;
    if (!attempting_)
        timer_.start();
}

void PortReconnection::Stop() {
    trying_ = false;
    timer_.stop();
}

void PortReconnection::Try() {
    // The attempt pumps events while it waits for the modem: the timer stays off meanwhile, so
    // no try runs nested inside another.
    attempting_ = true;
    const bool back = attempt_();
    attempting_ = false;
    if (!trying_)
        return;  // stopped meanwhile
    if (!back)
        return timer_.start();
    trying_ = false;
    ++comebacks_;
    if (back_)
        back_();
}

bool PortReconnection::WaitUntilBack(EventPump& pump, const std::function<bool()>& stop) {
    const int before = comebacks_;
    const auto over = [&] { return !trying_ || stop(); };
    while (!over())
        pump.PumpUntil(over, EventPump::Clock::now() + kStopCheck);
    return comebacks_ > before;
}
