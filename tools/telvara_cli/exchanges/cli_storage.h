#pragma once

#include <functional>
#include <optional>

#include "cli_arguments.h"
#include "cli_output.h"
#include "message_storage.h"

class Telvara;

// telvara storage: each storage the modem has (AT+CPMS=?), its used and total count, and the
// roles it has now.
int ShowStorages(Telvara& mm, const CliRequest& request, CliOutput& output);

// Runs `command` on the storage that --storage names: as the one messages are read, listed and
// deleted in, and with `receiving` as the one new messages go to. The modem gets its earlier
// choice back afterwards. Without --storage the command runs as it is.
int OnChosenStorage(Telvara& mm, const CliRequest& request, CliOutput& output, bool receiving,
                    const std::function<int()>& command);

// Says on stderr when the storage that new messages go to is full: the network then holds
// them back, and nothing else tells the user.
void WarnWhenReceivingStorageFull(Telvara& mm, CliOutput& output);
// The storage that new messages go to, with its counts (AT+CPMS?); none when the modem refused.
std::optional<StorageUse> ReceivingStorage(Telvara& mm);
// The same from the counts of each role that AT+CPMS? gave.
std::optional<StorageUse> ReceivingOf(const std::vector<StorageUse>& uses);
void WarnStorageFull(const StorageUse& full, CliOutput& output);
