/*
 * Turns SIGINT and SIGTERM into a flag by way of a pipe: the handler only writes a byte, and the
 * flag is set later, when the event loop runs the notifier.
 */
#include "interrupt_watch.h"

#include <fcntl.h>
#include <unistd.h>
#include <csignal>

namespace {

int interruptPipe[2] = {-1, -1};

void OnInterrupt(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = write(interruptPipe[1], &byte, 1);
}

}  // namespace

InterruptWatch::InterruptWatch() {
    if (pipe(interruptPipe) != 0)
        return;
    // A full pipe makes write() fail at once instead of blocking inside the handler.
    fcntl(interruptPipe[1], F_SETFL, O_NONBLOCK);
    notifier_ = std::make_unique<QSocketNotifier>(interruptPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { interrupted_ = true; });
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

InterruptWatch::~InterruptWatch() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}
