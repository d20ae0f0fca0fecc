#pragma once

#include <cstdint>

// Counts the commands in a row that the modem let pass without a word. A modem that stays
// silent through `limit` of them has stopped answering (a USB modem whose firmware hung, a line
// cut without a hang-up) and counts as gone. A limit of 0 counts nothing.
class ModemSilence {
public:
    void SetLimit(int limit) {
        limit_ = limit;
        silent_ = 0;
    }
    // Something came from the modem: it is there.
    void Heard() {
        ++heard_;
        silent_ = 0;
    }
    // Taken when a command goes out.
    std::uint64_t Mark() const { return heard_; }
    // The command that went out at `mark` is over; true when it makes the limit, in a row.
    bool CommandEnded(std::uint64_t mark) {
        if (limit_ <= 0 || heard_ != mark)
            return false;
        return ++silent_ >= limit_;
    }
    void Reset() { silent_ = 0; }
    // The last silent command was a second try of the one before it: the two count as one.
    void TakeBack() {
        if (silent_ > 0)
            --silent_;
    }

private:
    int limit_ = 0;
    int silent_ = 0;
    std::uint64_t heard_ = 0;
};
