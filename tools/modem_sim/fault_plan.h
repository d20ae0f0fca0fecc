#pragma once

#include <string>
#include <vector>

#include "sim_options.h"

// Which fault to play on the answer to which command.
class FaultPlan {
public:
    explicit FaultPlan(const FaultOptions& options) : options_(options) {}

    int DelayMs() const { return options_.delayMs; }
    bool Silent(int command) const;
    bool GarbageBefore(int command) const { return command == options_.garbageAt; }
    bool BurstBefore(int command) const { return command == options_.burstAt; }
    bool HangUpIn(int command) const { return command == options_.hangupAt; }
    // The command line `line`, numbered `command`, was taken: its answer is left out when it
    // is the line named.
    void Heard(int command, const std::string& line);
    // No answer to command `command`, or to the message text `text` (0: none).
    bool Unanswered(int command, int text) const {
        return command == unansweredCommand_ || (text != 0 && text == options_.unansweredText);
    }

    // Framed lines that no modem command answers with.
    static std::string GarbageLines();
    // `count` unsolicited lines, taken in turn from `lines` (or a default set when empty).
    static std::string Burst(const std::vector<std::string>& lines, int count);
    int BurstLines() const { return options_.burstLines; }

private:
    FaultOptions options_;
    int unansweredCommand_ = 0;  // the last command line that was the one named
};
