#include "pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "holder_lock.h"

namespace {
constexpr int kFullLineWaitMs = 2000;
// A paced line passes its bytes in pieces this long, each when the line has carried it.
constexpr std::size_t kPacedPiece = 16;
}  // namespace

void PtyLine::Leaving() {
    if (linkLock_ >= 0)
        holder_lock::MarkEnding(linkLock_);
}

PtyLine::~PtyLine() {
    Close();
    if (linkLock_ >= 0) {
        unlink(link_.c_str());
        unlink((link_ + ".lock").c_str());
        close(linkLock_);
    }
}

// A link is one simulator's while it runs: a second one on it is refused with the first's pid,
// and its link left alone; one started while the first is ending waits for it. The lock ends
// with the process, however it ends.
bool PtyLine::LockLink(std::string& error) {
    if (linkLock_ >= 0)
        return true;
    const auto taken = holder_lock::TakeFile(link_ + ".lock");
    if (taken.error != 0)
        error = "cannot lock the link " + link_ + ": " + std::strerror(taken.error);
    else if (taken.fd < 0)
        error = "the link " + link_ + " is in use by another simulator" +
                (taken.holder.empty() ? "" : " (pid " + taken.holder + ")");
    linkLock_ = taken.fd;
    return taken.fd >= 0;
}

bool PtyLine::Open(std::string& error) {
    Close();
    if (!LockLink(error))
        return false;
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    const char* slaveName = ptsname(master_);
    slave_ = slaveName ? open(slaveName, O_RDWR | O_NOCTTY) : -1;
    if (slave_ < 0) {
        error = std::string("cannot open the pty's slave: ") + std::strerror(errno);
        return false;
    }
    // Never blocked by a computer that stopped reading: see Write.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // A modem line passes bytes as they are: no echo, no CR/LF translation.
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    // Opening and closing of the slave by anyone but this process count as the port's.
    openings_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (openings_ < 0 ||
        inotify_add_watch(openings_, slaveName, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        error = std::string("cannot watch the pty's slave: ") + std::strerror(errno);
        return false;
    }
    // The new link appears at once and whole: made aside, then renamed over the old one.
    const std::string aside = link_ + ".new";
    unlink(aside.c_str());
    if (symlink(slaveName, aside.c_str()) != 0 || rename(aside.c_str(), link_.c_str()) != 0) {
        error = "cannot make the link " + link_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void PtyLine::HangUp() {
    Close();
}

void PtyLine::Close() {
    if (openings_ >= 0)
        close(openings_);
    if (slave_ >= 0)
        close(slave_);
    if (master_ >= 0)
        close(master_);
    slave_ = master_ = openings_ = -1;
    opened_ = 0;
}

bool PtyLine::TakeOpenings() {
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    bool anew = false;
    while ((n = read(openings_, buffer, sizeof buffer)) > 0) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->mask & IN_OPEN) {
                anew = anew || opened_ <= 0;
                ++opened_;
            }
            opened_ -= (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) ? 1 : 0;
            p += sizeof(inotify_event) + event->len;
        }
    }
    if (opened_ > 0)
        return anew;
    // The port closed: what it left unread goes with it, as on a real line.
    opened_ = 0;
    tcflush(slave_, TCIFLUSH);
    return anew;
}

bool PtyLine::Write(std::string_view bytes) {
    if (!PortOpen())
        return true;
    if (sent_.Paced() && bytes.size() > kPacedPiece) {
        for (std::size_t at = 0; at < bytes.size(); at += kPacedPiece)
            if (!Write(bytes.substr(at, kPacedPiece)))
                return false;
        return true;
    }
    sent_.Wait(bytes.size());
    while (!bytes.empty()) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            // The line is full: wait a while for the computer to read, else drop the rest
            // as a line without flow control does.
            pollfd writable{master_, POLLOUT, 0};
            if (poll(&writable, 1, kFullLineWaitMs) <= 0)
                return true;
            continue;
        }
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string PtyLine::Read() {
    char buffer[4096];
    ssize_t n;
    do {
        n = read(master_, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return {};
    // Its last byte came when the line had carried them all.
    taken_.Wait(static_cast<std::size_t>(n));
    return std::string(buffer, static_cast<std::size_t>(n));
}
