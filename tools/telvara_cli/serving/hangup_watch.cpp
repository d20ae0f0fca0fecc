/*
 * Turns SIGHUP into a flag for the event loop: the handler writes a byte to a pipe, the notifier
 * drains it and sets hungUp_, and Take reads and clears it.
 */
#include "hangup_watch.h"

#include <fcntl.h>
#include <unistd.h>
#include <csignal>

namespace {

int hangupPipe[2] = {-1, -1};

void OnHangup(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = write(hangupPipe[1], &byte, 1);
}

}  // namespace

HangupWatch::HangupWatch() {
    if (pipe(hangupPipe) != 0)
        return;
    fcntl(hangupPipe[0], F_SETFL, O_NONBLOCK);
    fcntl(hangupPipe[1], F_SETFL, O_NONBLOCK);
    notifier_ = std::make_unique<QSocketNotifier>(hangupPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char bytes[16];
        // Signals that came close together are drained at once and count as one.
        while (read(hangupPipe[0], bytes, sizeof bytes) > 0) {
        }
        hungUp_ = true;
    });
    std::signal(SIGHUP, OnHangup);
}

HangupWatch::~HangupWatch() {
    // The handler goes first, so that it never writes to a closed descriptor.
    std::signal(SIGHUP, SIG_DFL);
    notifier_.reset();
    for (int& fd : hangupPipe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

bool HangupWatch::Take() {
    const bool hungUp = hungUp_;
    hungUp_ = false;
    return hungUp;
}
