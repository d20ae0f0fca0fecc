#pragma once

#include <optional>
#include <string>
#include <vector>

// Faults played on request; commands count from 1, one per AT command line.
struct FaultOptions {
    int delayMs = 0;       // before each answer and prompt
    int silentAfter = -1;  // answer this many commands, then nothing (-1: never silent)
    int silentFor = 0;     // silent for this many commands, then answer again (0: for good)
    int garbageAt = 0;     // garbage lines before the answer to this command
    int burstAt = 0;       // unsolicited lines before the answer to this command
    int burstLines = 60;
    int hangupAt = 0;  // close the line halfway through the answer to this command
    int unansweredText = 0;   // no answer to this message text (from 1), which goes all the same
    std::string unanswered;   // no answer to this command line, each time ("+CPMS?" for AT+CPMS?)
};

struct SimOptions {
    std::string link;  // symlink to the pty's slave
    std::string number;
    std::string networkDir;
    std::string messagesFile;
    std::string phonebookFile;
    std::string profile = "standard";
    std::string logFile;
    bool exitWithParent = false;
    int lineRate = 0;  // --line-rate: baud of the serial line paced (0: as fast as the pty)
    FaultOptions faults;
};

struct ParsedOptions {
    std::optional<SimOptions> options;  // empty: help was asked for or the line was wrong
    std::string error;                  // empty with no options: help
};

ParsedOptions ParseSimOptions(const std::vector<std::string>& args);
const char* SimUsage();
