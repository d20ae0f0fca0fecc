#include "secret_input.h"

#include <termios.h>
#include <unistd.h>
#include <array>
#include <csignal>

namespace {

constexpr std::array kSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

int echoFd = -1;
termios savedTerminal{};

void RestoreEcho() {
    if (echoFd >= 0)
        tcsetattr(echoFd, TCSANOW, &savedTerminal);
}

// A signal while the echo is off: the terminal gets it back, then the signal does what it
// would have done.
void OnSignal(int signal) {
    RestoreEcho();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The echo of a terminal off for as long as it lives; nothing for a file or a pipe.
class EchoOff {
public:
    explicit EchoOff(int fd) {
        termios quiet{};
        if (!isatty(fd) || tcgetattr(fd, &savedTerminal) != 0)
            return;
        quiet = savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        echoFd = fd;
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            previous_[i] = std::signal(kSignals[i], OnSignal);
        tcsetattr(fd, TCSANOW, &quiet);
    }
    ~EchoOff() {
        if (echoFd < 0)
            return;
        RestoreEcho();
        echoFd = -1;
        for (std::size_t i = 0; i < kSignals.size(); ++i) std::signal(kSignals[i], previous_[i]);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    std::array<void (*)(int), kSignals.size()> previous_{};
};

}  // namespace

std::optional<std::string> ReadSecretLine(int fd, std::ostream& prompt, const char* promptText,
                                          std::size_t most) {
    const bool terminal = isatty(fd);
    if (terminal)
        prompt << promptText << std::flush;
    // Room for the longest line allowed and one byte more, so that the secret is never copied
    // into a larger buffer that leaves the old one behind.
    std::string line;
    line.reserve(most + 1);
    bool ended = false;
    {
        EchoOff echoOff(fd);
        char c = 0;
        while (line.size() <= most && read(fd, &c, 1) == 1 && !(ended = c == '\n')) line += c;
        c = 0;
    }
    if (terminal)
        prompt << std::endl;  // for the Enter that was not echoed
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if ((!ended && line.empty()) || line.size() > most) {
        Wipe(line);
        return std::nullopt;
    }
    return line;
}

void Wipe(std::string& secret) {
    // Through a volatile pointer, so that the writes are not left out as dead stores.
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
    secret.clear();
}
