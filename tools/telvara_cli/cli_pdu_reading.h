#pragma once

#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "cli_output.h"
#include "sms_coding.h"

// What telvara prints of messages read in PDU mode: received messages with the parts of a long
// one joined into one line, status reports and messages stored to be sent each as such.
//
// A line has the fields of a text-mode line: index, status, number, time stamp, text. A joined
// message names the index of each of its parts in part order ("4,7,5"), a missing part as "-",
// and copies of a part after the parts ("4,7,5 (copy: 9)"); its text marks a missing part as
// "[part 2 of 3 missing]". A status report has "report" for status and says what became of the
// message it reports on.

// A stored message as AT+CMGL=4 and AT+CMGR give it in PDU mode.
struct StoredPduEntry {
    int index = 0;
    int status = 0;  // TS 27.005 <stat>: 0 received unread, 1 read, 2 stored unsent, 3 sent
    std::string pdu;
};

// Every entry, in the order of each message's lowest index. An entry that cannot be decoded is
// told on err and the others printed; false when there was one.
bool PrintStoredPdus(std::span<const StoredPduEntry> entries, CliOutput& output);

// The index field of a joined message.
std::string IndexField(const sms::JoinedMessage& message);

// The parts of long messages that watch has read, held until their message is whole.
class PartsWaiting {
public:
    using Clock = std::chrono::steady_clock;

    // Prints the entry at once unless it is a part of a long message; a part prints its
    // message once every part is in. False when the entry cannot be decoded (told on err).
    bool Add(const StoredPduEntry& entry, Clock::time_point now, CliOutput& output);
    // Prints, with their missing parts marked, the messages whose last part came in `wait` or
    // more before `now`.
    void PrintOverdue(Clock::time_point now, Clock::duration wait, CliOutput& output);
    // Prints what is still waiting, as it is (watch is ending).
    void PrintAll(CliOutput& output);
    bool Empty() const { return parts_.empty(); }

private:
    struct Part {
        StoredPduEntry entry;
        sms::StoredDeliver stored;
        Clock::time_point arrived;
    };
    // Prints the joined messages that `print` chooses and forgets their parts.
    template <typename Choose>
    void PrintJoined(Choose print, CliOutput& output);

    std::vector<Part> parts_;
};

// How long watch holds the parts of a message that is not whole before it prints what it has.
inline constexpr std::chrono::seconds kPartsWait{60};
