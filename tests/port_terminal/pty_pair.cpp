/*
 * Opens the master end of a pseudo-terminal and moves bytes through it; master_ stays -1 unless
 * every step of the setup succeeds.
 */
#include "pty_pair.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <cerrno>

PtyPair::PtyPair() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0)
        return;
    if (grantpt(master) != 0 || unlockpt(master) != 0 || !ptsname(master)) {
        close(master);
        return;
    }
    slavePath_ = ptsname(master);
    master_ = master;
}

PtyPair::~PtyPair() {
    HangUp();
}

void PtyPair::HangUp() {
    if (master_ >= 0)
        close(master_);
    master_ = -1;
}

void PtyPair::Write(const std::string& text) {
    std::size_t done = 0;
    // A short write goes on from done; EINTR and EAGAIN are tried again at once.
    while (done < text.size()) {
        const ssize_t n = write(master_, text.data() + done, text.size() - done);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return;
        if (n > 0)
            done += static_cast<std::size_t>(n);
    }
}

std::string PtyPair::ReadAvailable() {
    std::string all;
    char buffer[256];
    // The master is non-blocking, so read gives -1 when nothing is left.
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) all.append(buffer, n);
    return all;
}
