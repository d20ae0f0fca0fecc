#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modem_state.h"

// What the modem sends back, in order. An answer or prompt carries the number of the command
// line it answers (from 1), so that faults can be played on it.
struct Reply {
    enum class Kind { Echo, Answer, Prompt, Unsolicited };
    Kind kind = Kind::Answer;
    std::vector<std::string> parts;  // written one after the other (a split prompt has two)
    int command = 0;
    int text = 0;  // the message text (from 1) whose Ctrl-Z it answers; 0: a command line
};
using Replies = std::vector<Reply>;

// The modem's side of the AT dialogue: command lines in, framed answers out (V.25ter 5.7.1:
// CR LF text CR LF), the "> " prompt and the text of AT+CMGS, new-message indications.
class ModemEngine {
public:
    ModemEngine(const Profile& profile, MessageStore& store, std::string ownNumber,
                SendToNetwork send);

    // Bytes from the computer.
    void Receive(std::string_view bytes, Replies& replies);
    // A message from the network: stored, and announced with +CMTI when AT+CNMI asked for it.
    // False when the storage is full.
    bool Deliver(const StoredMessage& message, Replies& replies);
    // The line was hung up: a half-typed command or message text is lost.
    void LineDropped();
    // Status reports that came due while the modem was silent (not during text entry).
    void DeliverDueReports(Replies& replies);
    std::optional<std::chrono::steady_clock::time_point> NextReportDue() const;

    int CommandCount() const { return commandCount_; }
    // Called with each command line as it is taken (for a transcript).
    void OnCommandLine(std::function<void(const std::string&)> handler) {
        onCommandLine_ = std::move(handler);
    }

private:
    void TakeByte(char c, Replies& replies);
    void TakeTextByte(char c, Replies& replies);
    void RunCommandLine(const std::string& line, Replies& replies);
    Result RunCommands(const std::vector<AtCommand>& commands, std::string& text);
    void Answer(std::string text, Replies& replies, int messageText = 0);
    void AfterAnswer(Replies& replies);
    void FlushEcho(Replies& replies);
    void FlushDeferred(Replies& replies);
    void PlayOwnLines(Place place, Replies& replies);
    std::string FinalText(const Result& result) const;

    Modem modem_;
    std::string line_;
    std::string echo_;
    bool textEntry_ = false;
    std::string text_;
    int commandCount_ = 0;
    int textCount_ = 0;  // message texts ended with Ctrl-Z
    int answerCount_ = 0;
    std::size_t nextUnsolicited_ = 0;
    std::vector<std::string> deferred_;  // indications held back during text entry
    std::function<void(const std::string&)> onCommandLine_;
};
