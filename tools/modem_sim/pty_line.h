#pragma once

#include <string>
#include <string_view>

// The modem's end of the serial line: a pseudo-terminal whose slave is reached through a
// symlink. The simulator keeps the slave open itself, so the line survives the computer
// closing and reopening the port.
class PtyLine {
public:
    explicit PtyLine(std::string link) : link_(std::move(link)) {}
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    // Opens a new pty and points the link at its slave (replacing an older one).
    bool Open(std::string& error);
    // Drops the line as a hang-up does: the computer's end reads end of file or an error.
    void HangUp();
    void Close();

    int Fd() const { return master_; }
    // Writes all of `bytes`; false when the line went away.
    bool Write(std::string_view bytes);
    // Reads what is waiting; empty on end of line or error.
    std::string Read();

private:
    std::string link_;
    int master_ = -1;
    int slave_ = -1;
};
