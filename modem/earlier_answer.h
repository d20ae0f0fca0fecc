#pragma once

#include <string>
#include <string_view>

// What the modem still sends of an answer that a program asked for before the port was opened
// (the rest of a listing): cut into lines and looked at, never kept. It tells whether that
// answer has ended, so that the wait for it can stop as soon as the line is quiet after its
// final result, however long the answer runs.
class EarlierAnswer {
public:
    // Starts afresh; `ended`: the lines already taken ended with a final result.
    void Restart(bool ended);
    void Take(std::string_view bytes);
    // The last line was a final result, and nothing came after it but blank lines.
    bool Ended() const { return ended_ && unended_.empty(); }
    // Entries of a listing ("+CMGL:" headers) seen since the last Restart.
    int ListedEntries() const { return listed_; }

private:
    void TakeLine(std::string_view line);

    std::string unended_;  // a line still waiting for its CR LF
    bool ended_ = false;
    bool textDue_ = false;  // the line after a listing's header is its text, never a result
    bool dataDue_ = false;  // the line after an unsolicited code's header is its data
    int listed_ = 0;
};
