/*
 * Speaks to a modem device through a raw, non-blocking descriptor: Exchange sends a command and
 * gathers the reply, asking AnswerEnded after each piece whether the modem has finished. The
 * descriptor fd_ belongs to the object from constructor to destructor and is -1 when the open
 * failed.
 */
#include "raw_modem_line.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>

RawModemLine::RawModemLine(const std::string& device) {
    fd_ = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0)
        return;
    termios raw{};
    tcgetattr(fd_, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd_, TCSANOW, &raw);
}

RawModemLine::~RawModemLine() {
    if (fd_ >= 0)
        close(fd_);
}

std::string RawModemLine::Exchange(const std::string& bytes, std::chrono::milliseconds deadline) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + deadline;
    // write may take only part of the bytes, or none with EAGAIN while the line's buffer is full,
    // so done tracks where to go on.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (errno != EAGAIN && errno != EINTR)
            return {};
    }
    std::string got;
    while (!AnswerEnded(got)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        pollfd readable{fd_, POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

bool AnswerEnded(std::string_view got) {
    if (got.ends_with("\r\n> "))
        return true;
    if (!got.ends_with("\r\n") || got.size() < 4)
        return false;
    // The last CR LF is cut off and the one before it sought: "AT\r\r\nOK\r\n" leaves "OK" as the
    // last line.
    const std::string_view lines = got.substr(0, got.size() - 2);
    const std::size_t start = lines.rfind("\r\n");
    const std::string_view last = start == std::string_view::npos ? lines : lines.substr(start + 2);
    return last == "OK" || last == "ERROR" || last.starts_with("+CME ERROR:") ||
           last.starts_with("+CMS ERROR:");
}
