#include "unread_announcements.h"

#include "cli_errors.h"

void UnreadAnnouncements::NotRead(int index, const std::string& port, CliOutput& output) {
    // A modem that announces one message more than once is not told of twice.
    if (shown_.count(index) > 0 || !indexes_.insert(index).second)
        return;
    const FailureCause cause = output.LastCause();
    // (named once: an error of watch begins with its port)
    const std::string on = output.port.empty() ? " on " + port : "";
    output.Error("the new message announced at index " + std::to_string(index) + on +
                 " did not read" + (cause.words.empty() ? "" : ": " + cause.words) +
                 "; it is looked for again in the next listing");
}
