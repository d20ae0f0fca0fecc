#pragma once

#include <optional>

#include "cli_output.h"
#include "message_storage.h"

class Telvara;

// The storage that new messages go to, counted by the program that holds the modem: one more
// for each message announced, one less for each deleted, so that the modem is asked for its
// counts (AT+CPMS?) only when the count says it may be full. That it is full is said once, as
// it becomes full: the network then holds new messages back, and nothing else tells the user.
class ReceivingCount {
public:
    // What the modem told (AT+CPMS?); none keeps the count as it was.
    void Heard(const std::optional<StorageUse>& use, CliOutput& output);
    // The modem asked.
    void Ask(Telvara& mm, CliOutput& output);
    // `change` messages more, or fewer when it is negative.
    void Change(int change, Telvara& mm, CliOutput& output);
    bool Full() const { return full_; }
    const std::optional<StorageUse>& Use() const { return use_; }

private:
    std::optional<StorageUse> use_;
    bool full_ = false;
};
