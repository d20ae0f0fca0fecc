#pragma once

#include <chrono>
#include <set>
#include <string>

#include "cli_output.h"

// New messages announced (+CMTI) whose index did not read: the modem answered an error, or
// there was nothing there. Each is said once, with the port, and looked for in the next
// listing of the storage, which takes the message if it is there after all.
class UnreadAnnouncements {
public:
    // A modem busy for a moment reads again soon.
    static constexpr std::chrono::seconds kLookAgain{1};

    void NotRead(int index, const std::string& port, CliOutput& output);
    // It was read, or listed: true when it was one that had not read.
    bool Found(int index) { return indexes_.erase(index) > 0; }
    // A whole listing came: what it did not show is not there.
    void Listed() { indexes_.clear(); }

private:
    std::set<int> indexes_;
};
