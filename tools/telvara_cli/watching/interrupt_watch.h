#pragma once

#include <memory>

#include <QSocketNotifier>

// SIGINT and SIGTERM end a long wait: the handler writes to a pipe that the event loop watches,
// and Interrupted() says so from then on. One at a time; the default handlers come back when
// it ends.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;
    bool Interrupted() const { return interrupted_; }

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    bool interrupted_ = false;
};
