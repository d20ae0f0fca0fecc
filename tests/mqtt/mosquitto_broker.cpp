/*
 * Runs a real mosquitto as a child process for a test, with its config, stored data and log in a
 * temporary folder of its own. The constructor makes the folder, picks a port, writes the config
 * and starts the broker, leaving a reason in error_ when a step fails. A pid_ above zero stands
 * for a child that has to be ended and reaped. Port and folder last as long as the object, so Stop
 * followed by Start brings the broker back at the same address with its stored data.
 */
#include "mosquitto_broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kBroker = "/usr/sbin/mosquitto";
constexpr auto kListenDeadline = 10s;
constexpr auto kStopDeadline = 10s;

// A port the kernel has free now; the broker binds it a moment later.
int FreePort() {
    // Binding to port 0 lets the kernel choose, and getsockname tells what it chose. A failure
    // gives 0.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// A completed TCP connection is enough; no MQTT is spoken.
bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// Waits for the child to end, at most `deadline`.
bool Reaped(pid_t pid, std::chrono::steady_clock::duration deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        // WNOHANG gives 0 while the child still runs. Once this returns the pid, the child is
        // reaped and the number may go to another process, so it must not be signalled again.
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

}  // namespace

MosquittoBroker::MosquittoBroker(Options options) : options_(std::move(options)) {
    std::string pattern = (fs::temp_directory_path() / "telvara-mqtt-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path. On failure dir_
    // stays empty and the destructor has nothing to remove.
    if (!mkdtemp(pattern.data())) {
        error_ = std::string("cannot make a temp dir: ") + std::strerror(errno);
        return;
    }
    dir_ = pattern;
    port_ = FreePort();
    if (port_ == 0)
        error_ = "no free port";
    else if (WriteConfig())
        Start();
}

// The broker is stopped first, as it writes to the folder. The error_code form keeps a failed
// removal from throwing in a destructor.
MosquittoBroker::~MosquittoBroker() {
    Stop();
    if (!dir_.empty()) {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
}

std::string MosquittoBroker::Url() const {
    return (options_.certificate.empty() ? "mqtt://127.0.0.1:" : "mqtts://localhost:") +
           std::to_string(port_);
}

// The stream closes on return, so the file is complete before Start runs the broker. The raised
// queue limit lets many messages wait for a client that is away.
bool MosquittoBroker::WriteConfig() {
    std::ofstream config(dir_ + "/mosquitto.conf");
    config << "listener " << port_ << " 127.0.0.1\n"
           << "persistence true\npersistence_location " << dir_ << "/\n"
           << "log_dest file " << dir_ << "/mosquitto.log\nlog_type all\n"
           << "max_queued_messages 100000\n";
    // As root it would become the user mosquitto, who may not enter the folder.
    if (geteuid() == 0)
        config << "user root\n";
    if (options_.passwordFile.empty())
        config << "allow_anonymous true\n";
    else
        config << "allow_anonymous false\npassword_file " << options_.passwordFile << "\n";
    if (!options_.certificate.empty())
        config << "certfile " << options_.certificate << "\nkeyfile " << options_.key << "\n";
    if (!config.good())
        error_ = "cannot write the broker's config";
    return config.good();
}

bool MosquittoBroker::Start() {
    if (pid_ > 0)
        return true;
    // Built before the fork, so the child need not allocate memory.
    const std::string config = dir_ + "/mosquitto.conf";
    pid_ = fork();
    if (pid_ == 0) {
        // Its log is in the folder; what it says at start (run as root) is not the test's.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(kBroker, kBroker, "-c", config.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit skips the exit handlers and buffered output copied
        // from the test process; the parent notices the ended child in WaitUntilListening.
        _exit(127);
    }
    if (pid_ < 0) {
        error_ = std::string("cannot start mosquitto: ") + std::strerror(errno);
        return false;
    }
    return WaitUntilListening();
}

bool MosquittoBroker::WaitUntilListening() {
    const auto end = std::chrono::steady_clock::now() + kListenDeadline;
    while (std::chrono::steady_clock::now() < end) {
        if (Accepts(port_))
            return true;
        // A broker that could not start, for instance because the port was taken meanwhile, is
        // reported at once instead of after ten seconds. It is reaped here, so pid_ is reset;
        // after a timeout pid_ stays, and Stop can still end the child.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "mosquitto ended at once (see " + dir_ + "/mosquitto.log)";
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    error_ = "mosquitto did not listen on port " + std::to_string(port_) + " in time";
    return false;
}

bool MosquittoBroker::Stop() {
    if (pid_ <= 0)
        return true;
    // A stopped process does not act on SIGTERM until it is continued.
    if (paused_)
        Resume();
    // SIGTERM lets the broker save its data before it ends; SIGKILL follows only after ten
    // seconds.
    kill(pid_, SIGTERM);
    if (!Reaped(pid_, kStopDeadline)) {
        kill(pid_, SIGKILL);
        Reaped(pid_, kStopDeadline);
    }
    pid_ = -1;
    return true;
}

// The frozen broker keeps its connections open but answers nothing, unlike after Stop, when they
// are closed.
bool MosquittoBroker::Pause() {
    paused_ = pid_ > 0 && kill(pid_, SIGSTOP) == 0;
    return paused_;
}

bool MosquittoBroker::Resume() {
    const bool resumed = pid_ > 0 && paused_ && kill(pid_, SIGCONT) == 0;
    // Stays paused if the signal could not be sent, so a later Resume can try again.
    paused_ = paused_ && !resumed;
    return resumed;
}
