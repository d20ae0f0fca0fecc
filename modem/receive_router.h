#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "queue.h"

// Cuts the modem's output into lines (each keeps its CR LF; the prompt "> " at the start of a
// line is queued alone) and sorts them into the driver's three queues.
class ReceiveRouter {
public:
    ReceiveRouter(Queue& responses, Queue& indications, Queue& listing)
        : responses_(responses), indications_(indications), listing_(listing) {}

    // Takes one arrival from the port, possibly empty, possibly part of a line.
    void Route(std::string_view input);

    // Forgets a line cut off when the last connection ended, and what it was expected to be:
    // nothing of it belongs to what the next connection brings.
    void Reset();

    const std::string& ReceiveBuffer() const { return receiveBuffer_; }
    bool ExpectListBody() const { return expectListBody_; }

    // Set when the line after a read header ("+CMGR:") was blank: that message has no text.
    // Blank lines are not queued, so this is the only trace of an empty body.
    bool EmptyReadBody() const { return emptyReadBody_; }
    void ForgetEmptyReadBody() { emptyReadBody_ = false; }

private:
    void RouteLine(std::string_view line);

    Queue& responses_;
    Queue& indications_;
    Queue& listing_;
    std::string receiveBuffer_;
    std::size_t scannedUpTo_ = 0;  // no CR LF starts before this offset in receiveBuffer_
    bool expectListBody_ = false;
    bool lastWasReadHeader_ = false;
    bool emptyReadBody_ = false;
};
