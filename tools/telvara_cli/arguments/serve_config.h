#pragma once

#include <optional>
#include <string>
#include <vector>

// serve --config FILE: what the options hold, as "key = value" lines ("#" begins a comment,
// blank lines are passed over). The keys are the options' names without "--": port, store,
// timeout, parts-wait, retries, retry-pause, exec-timeout, keep-alive, log-level, pin-file,
// allow, deny, exec-reports (yes or no), exec (the program and its arguments, apart by blanks;
// no shell). The options on the command line win over the file. --config may be given more
// than once, and --config-if-present FILE (a file that may not be there: one instance's own
// settings) beside it: a later file wins key by key, the options over all of them.

// The command line with the settings of its serve --config file put in as options, before the
// command line's own so that those win; the command line as it is for any other command.
// None, with the reason (the file and its line), when the file does not read.
std::optional<std::vector<std::string>> WithServeConfig(const std::vector<std::string>& args,
                                                        std::string& error);
