#pragma once

#include <chrono>
#include <set>
#include <string>
#include <utility>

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
    bool Found(int index) {
        shown_.erase(index);
        return indexes_.erase(index) > 0;
    }
    // A whole listing came: what it did not show is not there, and what it showed is taken, so
    // an announcement of one of those that comes late and no longer reads is no new message.
    void Listed(std::set<int> shown = {}) {
        indexes_.clear();
        shown_ = std::move(shown);
    }

private:
    std::set<int> indexes_;
    std::set<int> shown_;
};

// The indexes of the entries of a listing.
template <typename Entries>
std::set<int> IndexesOf(const Entries& entries) {
    std::set<int> indexes;
    for (const auto& entry : entries) indexes.insert(entry.index);
    return indexes;
}
