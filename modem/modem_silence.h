#pragma once

// Counts the commands in a row that ended without a final result. A modem that lets `limit` of
// them pass has stopped answering (a USB modem whose firmware hung, a line cut without a
// hang-up) and counts as gone, even while unsolicited lines keep coming from it: a modem that
// talks but never ends a command is as gone as a silent one. A limit of 0 counts nothing.
class ModemSilence {
public:
    void SetLimit(int limit) {
        limit_ = limit;
        unanswered_ = 0;
    }
    // The command is over; true when it makes the limit of unanswered commands in a row.
    bool CommandEnded(bool finalResult) {
        if (finalResult) {
            unanswered_ = 0;
            return false;
        }
        return limit_ > 0 && ++unanswered_ >= limit_;
    }
    void Reset() { unanswered_ = 0; }
    // The last unanswered command was a second try of the one before it: the two count as one.
    void TakeBack() {
        if (unanswered_ > 0)
            --unanswered_;
    }

private:
    int limit_ = 0;
    int unanswered_ = 0;
};
