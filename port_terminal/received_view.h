#pragma once

#include <functional>
#include <string>
#include <string_view>

// How received bytes are shown; none of it changes what was received.
struct ViewChoices {
    bool timestamps = false;  // "[12:34:56.789] " at the start of each received line
    bool hex = false;         // each character beside its bytes in hex: "41:A 0D:<CR>"
    bool marks = false;       // control characters as <CR>, <LF>, <NUL>, <ESC> ...
};

// Turns received bytes into the text the log shows (UTF-8), piece by piece as they arrive.
// Text is read as UTF-8; a byte that is not part of valid UTF-8 shows as its hex in a mark
// ("<E9>"), so nothing is lost. A character cut between two reads waits for its rest.
class ReceivedView {
public:
    using Clock = std::function<std::string()>;  // the time of day as "12:34:56.789"

    explicit ReceivedView(Clock clock);

    std::string Show(std::string_view bytes, const ViewChoices& choices);
    // Something else (a note) was appended and ended its line.
    void LineEnded() { atLineStart_ = true; }

private:
    std::string ShowUnit(std::string_view unit, bool valid, const ViewChoices& choices) const;

    Clock clock_;
    std::string pending_;  // the start of a character cut off by the end of a read
    bool atLineStart_ = true;
};
