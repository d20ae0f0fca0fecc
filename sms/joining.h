#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sms/address.h"
#include "sms/data_coding.h"
#include "sms/deliver.h"
#include "sms/timestamp.h"

namespace sms {

// Joining the parts of concatenated messages as a modem stores them: in any order, a part
// perhaps stored twice, parts of two messages perhaps under one reference.
//
// Parts belong together when sender, reference (and its width) and part count agree and their
// service centre time stamps lie within kPartsWindowSeconds of each other; a part goes to the
// nearest such message that lacks its number. A part whose number and text a message has already is
// a copy: taken once, its index named apart. Parts of one message are joined as code units before
// they are read, so a pair cut between two parts by the sending phone still reads whole (a part
// without `units`, made by hand rather than decoded, gives its `text`).

struct StoredDeliver {
    int index = 0;  // the storage index (+CMGL, AT+CMGR)
    DeliverMessage message;
};

struct JoinedMessage {
    Address sender;
    Timestamp time;                      // of the earliest part
    Alphabet alphabet = Alphabet::Gsm7;  // of the first part present
    // The parts' texts in order; a missing part stands as MissingPartMark() of its number.
    std::string text;
    int partCount = 1;
    std::optional<int> reference;       // of a concatenated message
    std::vector<int> indexes;           // storage index of each present part, in part order
    std::vector<int> missingParts;      // part numbers, from 1
    std::vector<int> duplicateIndexes;  // further copies of parts already taken

    bool Complete() const { return missingParts.empty(); }
};

inline constexpr std::int64_t kPartsWindowSeconds = 60 * 60;

// "[part 2 of 3 missing]"
std::string MissingPartMark(int sequence, int count);

// One joined message for each message: a message without a concatenation header stands
// alone. In the order of the lowest storage index of each.
std::vector<JoinedMessage> JoinMessages(std::span<const StoredDeliver> stored);

}  // namespace sms
