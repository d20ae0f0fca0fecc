/*
 * Runs the simulator as a child process and watches it through two paths in a temp dir: the link,
 * whose appearance means it is ready, and the log, which is read to learn what it received and
 * noted. The constructor turns the options into an argument list, spawns the child, waits for the
 * link and only then sets the COM variable. The argument list is kept, so a restart uses the same
 * paths. A failed step leaves its reason in error_, and pid_ is above zero only while there is a
 * child still to be reaped.
 */
#include "modem_sim_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr auto kStopDeadline = std::chrono::seconds(3);

std::string MakeTempDir(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    // mkdtemp writes the final name over the six X's, so it needs a writable buffer. On failure
    // the result is empty and the constructor reads the reason from errno.
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

// Empty when the variable is unset or empty; Launch turns that into an error instead of spawning.
std::string SimulatorPath() {
    const char* dir = std::getenv("TELVARA_BIN_DIR");
    return dir && *dir ? (fs::path(dir) / "modem-sim").string() : std::string();
}

void AddOption(std::vector<std::string>& args, const char* name, const std::string& value) {
    if (value.empty())
        return;
    args.push_back(name);
    args.push_back(value);
}

// `unset` is the value that leaves the option out. It is -1 for --silent-after because 0 means
// something there: silentAfter = 0 passes "--silent-after 0", while delayMs = 0 passes nothing.
void AddCount(std::vector<std::string>& args, const char* name, int value, int unset) {
    if (value != unset)
        AddOption(args, name, std::to_string(value));
}

void AddFaults(std::vector<std::string>& args, const ModemSimFaults& faults) {
    AddCount(args, "--delay", faults.delayMs, 0);
    AddCount(args, "--silent-after", faults.silentAfter, -1);
    AddCount(args, "--silent-for", faults.silentFor, 0);
    AddCount(args, "--garbage-at", faults.garbageAt, 0);
    AddCount(args, "--burst-at", faults.burstAt, 0);
    AddCount(args, "--burst-lines", faults.burstLines, 0);
    AddCount(args, "--hangup-at", faults.hangupAt, 0);
}

// Waits for a child to end, up to `deadline`; true when it was reaped.
bool Reap(pid_t pid, std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    // The check comes before the clock, so even a zero deadline looks once.
    do {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(kPollInterval);
    } while (Clock::now() < end);
    return false;
}

}  // namespace

ModemSim::ModemSim(const ModemSimOptions& options, int comPort,
                   std::chrono::milliseconds startDeadline)
    : comPort_(comPort) {
    tempDir_ = MakeTempDir("modem-sim");
    if (tempDir_.empty()) {
        error_ = "cannot make a temp dir: " + std::string(std::strerror(errno));
        return;
    }
    link_ = tempDir_ + "/modem";
    log_ = tempDir_ + "/commands.log";
    std::vector<std::string> args{SimulatorPath(), link_, "--log", log_, "--exit-with-parent"};
    AddOption(args, "--number", options.number);
    AddOption(args, "--network", options.networkDir);
    std::string messagesFile = options.messagesFile;
    // Text given in the options wins over a file named there; the same holds for the profile
    // below.
    if (!options.messages.empty()) {
        messagesFile = tempDir_ + "/messages.txt";
        std::ofstream(messagesFile, std::ios::binary) << options.messages;
    }
    AddOption(args, "--messages", messagesFile);
    std::string profile = options.profile;
    if (!options.profileText.empty()) {
        profile = tempDir_ + "/modem.profile";
        std::ofstream(profile, std::ios::binary) << options.profileText;
    }
    AddOption(args, "--profile", profile);
    AddFaults(args, options.faults);
    args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
    // Kept before the launch, for StartAgain to reuse.
    args_ = args;
    if (!Launch(args) || !WaitForLink(startDeadline))
        return;
    const std::string variable = "TELVARA_COM" + std::to_string(comPort_);
    // Set for the whole test process, replacing an earlier value. The link path stays the same
    // over a restart, so StartAgain need not set it again.
    setenv(variable.c_str(), link_.c_str(), 1);
}

ModemSim::~ModemSim() {
    // The child has to be gone before its link and log are removed.
    Stop();
    if (!tempDir_.empty()) {
        std::error_code ignored;
        fs::remove_all(tempDir_, ignored);
    }
}

void ModemSim::EndProcess() {
    Stop();
}

// Call EndProcess first: Launch overwrites pid_, so a child still running would no longer be
// signalled or reaped, and its old link would pass for the new one.
bool ModemSim::StartAgain(const std::string& messages) {
    std::vector<std::string> args = args_;
    if (!messages.empty()) {
        const std::string file = tempDir_ + "/messages-again.txt";
        std::ofstream(file, std::ios::binary) << messages;
        // AddOption puts a value right after its name, so the file given at first is swapped in
        // place. Only the copy changes: a later call without messages uses the first arguments
        // again.
        const auto given = std::find(args.begin(), args.end(), "--messages");
        if (given != args.end())
            *(given + 1) = file;
        else
            args.insert(args.end(), {"--messages", file});
    }
    error_.clear();
    return Launch(args) && WaitForLink(std::chrono::seconds(10));
}

bool ModemSim::Launch(const std::vector<std::string>& args) {
    if (args.front().empty()) {
        error_ = "TELVARA_BIN_DIR is not set; cannot find modem-sim";
        return false;
    }
    std::vector<char*> argv;
    // The pointers borrow from `args`, which must stay unchanged until the spawn returns.
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // posix_spawn returns its error number instead of setting errno, hence strerror(rc). After a
    // failure pid_ may hold anything, so it is reset.
    const int rc = posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        pid_ = -1;
        error_ = "cannot start " + args.front() + ": " + std::strerror(rc);
        return false;
    }
    return true;
}

bool ModemSim::WaitForLink(std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
        std::error_code ec;
        if (fs::exists(link_, ec))
            return true;  // follows the link: the pty is there too
        int status = 0;
        // This waitpid reaps the child, so pid_ is cleared at once: the system may give that
        // number to another process. An exit with 2 is reported as status 2, an end by a signal as
        // -1.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "modem-sim ended before its pty appeared (status " +
                     std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    // The child may still be running here; pid_ is kept so that Stop can end it.
    error_ = "modem-sim's pty did not appear at " + link_ + " in time";
    return false;
}

void ModemSim::Stop() {
    // Only a child of ours that still runs is signalled: kill() of 0 or -1 would reach the
    // whole process group, the test runner with it. One that ended is reaped by the check.
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGTERM);
        if (!Reap(pid_, kStopDeadline)) {
            kill(pid_, SIGKILL);
            // This wait has no deadline, since SIGKILL cannot be caught or ignored.
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_ = -1;
}

// The log holds the command lines, and the simulator's notes after "# ".
std::vector<std::string> ModemSim::LogLines() const {
    std::vector<std::string> lines;
    std::ifstream log(log_, std::ios::binary);
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> ModemSim::ReceivedCommands() const {
    std::vector<std::string> commands;
    for (auto& line : LogLines())
        if (!line.starts_with("# "))
            commands.push_back(std::move(line));
    return commands;
}

namespace {
bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    // `done` is tested before the deadline, so a condition that already holds succeeds even with a
    // deadline of zero.
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}
}  // namespace

bool ModemSim::WaitForCommands(std::size_t count, std::chrono::milliseconds deadline) const {
    // The count runs over the whole log: to wait for one more command after 4 have been logged,
    // pass 5.
    return PollUntil([&] { return ReceivedCommands().size() >= count; }, deadline);
}

bool ModemSim::WaitForCommand(const std::string& prefix, std::chrono::milliseconds deadline) const {
    return PollUntil(
        [&] {
            // Commands already in the log match too, so an earlier one with this prefix ends the
            // wait at once.
            for (const auto& line : ReceivedCommands())
                if (line.starts_with(prefix))
                    return true;
            return false;
        },
        deadline);
}

bool ModemSim::WaitForNote(const std::string& note, std::chrono::milliseconds deadline) const {
    return PollUntil(
        [&] {
            for (const auto& line : LogLines())
                if (line.starts_with("# " + note))
                    return true;
            return false;
        },
        deadline);
}

int ModemSim::CountNotes(const std::string& note) const {
    const auto lines = LogLines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
        return line.starts_with("# " + note);
    }));
}

namespace {
// The network's number and folder replace those in the given options; the rest is passed on.
ModemSimOptions OnNetwork(ModemSimOptions options, const std::string& number,
                          const std::string& networkDir) {
    options.number = number;
    options.networkDir = networkDir;
    return options;
}
}  // namespace

ModemSimNetwork::ModemSimNetwork(const std::string& firstNumber, const std::string& secondNumber,
                                 int firstComPort, int secondComPort, ModemSimOptions firstOptions,
                                 ModemSimOptions secondOptions)
    : networkDir_(MakeTempDir("modem-net")),
      first_(std::make_unique<ModemSim>(
          OnNetwork(std::move(firstOptions), firstNumber, networkDir_), firstComPort)),
      second_(std::make_unique<ModemSim>(
          OnNetwork(std::move(secondOptions), secondNumber, networkDir_), secondComPort)) {}

ModemSimNetwork::~ModemSimNetwork() {
    // Both simulators are stopped before the folder they share is removed.
    first_.reset();
    second_.reset();
    std::error_code ignored;
    if (!networkDir_.empty())
        fs::remove_all(networkDir_, ignored);
}
