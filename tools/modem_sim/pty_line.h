#pragma once

#include <string>
#include <string_view>

#include "line_pacing.h"

// The modem's end of the serial line: a pseudo-terminal whose slave is reached through a
// symlink. The simulator keeps the slave open itself, so the line survives the computer
// closing and reopening the port. Like a real line, it carries nothing while the computer's
// port is closed: what the modem writes then, or what the computer left unread, is dropped.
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
    // The simulator is ending: one started meanwhile on the link waits for it.
    void Leaving();

    int Fd() const { return master_; }
    // Readable when the computer opened or closed the port; then call TakeOpenings.
    int OpeningsFd() const { return openings_; }
    // True when the computer opened the port anew meanwhile (it was closed before).
    bool TakeOpenings();
    bool PortOpen() const { return opened_ > 0; }
    // Writes all of `bytes` (nothing while the port is closed); false when the line went away.
    bool Write(std::string_view bytes);
    // Reads what is waiting; empty on end of line or error.
    std::string Read();
    // Paces both directions as a serial line of `baud` would carry them.
    void SetLineRate(int baud) { sent_ = taken_ = LinePacing(baud); }

private:
    std::string link_;
    int master_ = -1;
    int slave_ = -1;
    int openings_ = -1;  // inotify on the slave's device node
    int linkLock_ = -1;  // flock on LINK.lock: one simulator a link
    bool LockLink(std::string& error);
    int opened_ = 0;     // how many times the computer has the port open
    LinePacing sent_;    // to the computer
    LinePacing taken_;   // from it
};
