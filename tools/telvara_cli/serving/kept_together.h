#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli_output.h"
#include "message_store.h"

// The messages that serve hands on together (the entries of one listing) are kept in one
// transaction of the store, one commit for them all, and deleted from the modem only once that
// commit is done: a message is never deleted before it is committed. What serve says of each
// kept message is said then too, so that nothing is told kept that a failed commit took back.
class KeptTogether {
public:
    using Remove = std::function<bool(const std::string& storage, int index)>;
    using Undone = std::function<void(const std::vector<int>& indexes)>;

    KeptTogether(MessageStore& store, CliOutput& output) : store_(store), output_(output) {}

    // Opens the transaction before the first message of a hand-over is kept; false when the
    // store cannot (each message is then kept and deleted on its own).
    bool Begin() { return open_ || (open_ = store_.BeginBatch()); }
    bool Open() const { return open_; }
    // While it is open: a delete waits for the commit, and so does a line said of a message.
    void Delete(const std::string& storage, int index) { deletes_.push_back({storage, index}); }
    void Say(const std::string& line) { lines_.push_back(line); }
    // Commits, then says the lines and deletes. False when the commit failed: nothing of it is
    // kept, nothing is deleted, and that is said: the messages stay on the modem, and `undone`
    // is given their indexes.
    bool End(const Remove& remove, const Undone& undone);

private:
    struct Stored {
        std::string storage;
        int index = 0;
    };
    MessageStore& store_;
    CliOutput& output_;
    std::vector<Stored> deletes_;
    std::vector<std::string> lines_;
    bool open_ = false;
};
