#include "simulator.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>

namespace {

// Pause between the pieces of one reply, so that they reach the computer apart.
constexpr int kPartGapMs = 20;

void PauseMs(int ms) {
    if (ms > 0)
        poll(nullptr, 0, ms);
}

int EndSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return signalfd(-1, &set, SFD_CLOEXEC);
}

}  // namespace

Simulator::Simulator(const SimOptions& options, Profile profile, MessageStore store)
    : options_(options),
      profile_(std::move(profile)),
      store_(std::move(store)),
      faults_(options.faults),
      line_(options.link),
      engine_(profile_, store_, options.number,
              [this](const std::string& to, const StoredMessage& message) {
                  const bool delivered = network_ && network_->Send(to, message);
                  if (network_ && !delivered)
                      Log("# dropped: nobody has the number " + to);
                  return delivered;
              }) {
    if (!options.logFile.empty())
        log_.open(options.logFile, std::ios::app | std::ios::binary);
    engine_.OnCommandLine([this](const std::string& line) {
        faults_.Heard(engine_.CommandCount(), line);
        Log(line);
    });
    line_.SetLineRate(options.lineRate);
}

bool Simulator::Start(std::string& error) {
    signals_ = EndSignals();
    if (!options_.networkDir.empty()) {
        network_ = std::make_unique<FolderNetwork>(options_.networkDir, options_.number,
                                                   [this](const std::string& note) { Log(note); });
        if (!network_->Join(error))
            return false;
    }
    return line_.Open(error);
}

int Simulator::Run() {
    std::string error;
    if (!Start(error)) {
        std::fprintf(stderr, "modem-sim: %s\n", error.c_str());
        return 1;
    }
    TakeNetwork();  // messages that arrived before the simulator was up
    for (;;) {
        pollfd fds[4] = {{line_.OpeningsFd(), POLLIN, 0},
                         {line_.Fd(), POLLIN, 0},
                         {signals_, POLLIN, 0},
                         {network_ ? network_->Fd() : -1, POLLIN, 0}};
        if (poll(fds, 4, MsUntilNextReport()) < 0)
            continue;
        TakeDueReports();
        if (fds[2].revents) {
            line_.Leaving();
            if (network_)
                network_->Leaving();
            return 0;
        }
        // An opening is taken before the input that follows it.
        if (fds[0].revents & POLLIN)
            TakeOpenings();
        if (fds[1].revents & POLLIN)
            TakeInput();
        if (fds[3].revents & POLLIN)
            TakeNetwork();
    }
}

int Simulator::MsUntilNextReport() const {
    const auto due = engine_.NextReportDue();
    if (!due)
        return -1;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long>(0, left.count()));
}

void Simulator::TakeDueReports() {
    Replies replies;
    engine_.DeliverDueReports(replies);
    Play(replies);
}

void Simulator::TakeInput() {
    const std::string bytes = line_.Read();
    if (bytes.empty())
        return;
    Replies replies;
    engine_.Receive(bytes, replies);
    Play(replies);
    // A message held back by a full storage fits once a command made room (a delete, another
    // storage chosen for new messages); the folder is not looked at before.
    if (inboxWaiting_ && ReceivingStorageHasRoom())
        TakeNetwork();
}

bool Simulator::ReceivingStorageHasRoom() const {
    const std::string& storage = store_.Chosen(MessageStore::Receive);
    return store_.CountOf(storage) < store_.CapacityOf(storage);
}

void Simulator::TakeNetwork() {
    if (!network_)
        return;
    // While messages wait for room, one more that arrives waits too.
    if (inboxWaiting_ && !ReceivingStorageHasRoom())
        return network_->TakeWatchEvents();
    Replies replies;
    bool waiting = false;
    network_->Collect([&](const StoredMessage& message) {
        waiting = !engine_.Deliver(message, replies);
        if (waiting && !inboxWaiting_)
            Log("# storage full: message from " + message.address + " waits");
        return !waiting;
    });
    if (inboxWaiting_ && !waiting)
        Log("# storage no longer full: the messages that waited are stored");
    inboxWaiting_ = waiting;
    Play(replies);
}

// Replies go out in one write where nothing comes between them, so that an answer and the
// status lines after it reach the computer together, as they do from a modem at speed.
void Simulator::Play(Replies& replies) {
    std::string out;
    for (const auto& reply : replies) {
        const bool answer = reply.kind == Reply::Kind::Answer || reply.kind == Reply::Kind::Prompt;
        if (answer && !PlayAnswer(reply, out))
            return;
        if (!answer && !faults_.Silent(engine_.CommandCount()))
            out += reply.parts.front();
    }
    Send(out);
}

// A program that closed the port mid-command or mid-text (killed after the prompt) leaves
// nothing half-typed for the next one to open it, as a modem drops them when DTR drops: else
// every later command would be taken as the text of that message, for good.
void Simulator::TakeOpenings() {
    if (line_.TakeOpenings())
        engine_.LineDropped();
}

void Simulator::Send(const std::string& bytes) {
    TakeOpenings();  // the port may have closed during a delay
    if (!bytes.empty() && !line_.PortOpen())
        Log("# lost on the closed port: " + bytes);
    line_.Write(bytes);
}

bool Simulator::PlayAnswer(const Reply& reply, std::string& out) {
    if (faults_.Silent(reply.command) || faults_.Unanswered(reply.command, reply.text))
        return true;
    if (faults_.DelayMs() > 0) {
        Send(out);
        out.clear();
        PauseMs(faults_.DelayMs());
    }
    const bool firstOfCommand = reply.command != lastSpoiled_;
    lastSpoiled_ = reply.command;
    if (firstOfCommand && faults_.GarbageBefore(reply.command))
        out += FaultPlan::GarbageLines();
    if (firstOfCommand && faults_.BurstBefore(reply.command))
        out += FaultPlan::Burst(profile_.unsolicited, faults_.BurstLines());
    if (firstOfCommand && faults_.HangUpIn(reply.command)) {
        HangUp(out + reply.parts.front());
        return false;
    }
    for (std::size_t i = 0; i + 1 < reply.parts.size(); ++i) {
        // A reply in pieces (a split prompt): each piece reaches the computer on its own.
        line_.Write(out + reply.parts[i]);
        out.clear();
        PauseMs(kPartGapMs);
    }
    out += reply.parts.back();
    return true;
}

// Half the answer, then the line drops; a fresh pty takes the link's place.
void Simulator::HangUp(const std::string& bytes) {
    line_.Write(bytes.substr(0, (bytes.size() + 1) / 2));
    PauseMs(kPartGapMs);
    line_.HangUp();
    engine_.LineDropped();
    Log("# hung up");
    std::string error;
    if (!line_.Open(error))
        std::fprintf(stderr, "modem-sim: %s\n", error.c_str());
    else
        Log("# link back");  // what waits for the new pty waits for this
}

void Simulator::Log(const std::string& line) {
    if (!log_.is_open())
        return;
    log_ << line << '\n';
    log_.flush();
}
