#pragma once

#include <memory>

#include <QSocketNotifier>

// SIGHUP asks a running serve to read its configuration again: the handler writes to a pipe
// that the event loop watches, and Take() says once for each time it came. The default
// handler comes back when it ends.
class HangupWatch {
public:
    HangupWatch();
    ~HangupWatch();
    HangupWatch(const HangupWatch&) = delete;
    HangupWatch& operator=(const HangupWatch&) = delete;
    // True once after a SIGHUP.
    bool Take();

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    bool hungUp_ = false;
};
