#include "receive_router.h"

#include <algorithm>

#include "line_framing.h"

void ReceiveRouter::Route(std::string_view input) {
    receiveBuffer_.append(input);
    // Lines are cut by offset and the buffer is trimmed once at the end, so a long answer
    // costs time in proportion to its length, whole or byte by byte.
    std::size_t lineStart = 0;
    while (lineStart < receiveBuffer_.size()) {
        // The prompt counts only at the start of a line (TS 27.005 3.5.1: CR LF "> "), and never
        // where a message's text is due: a text may begin with "> " too.
        const bool bodyDue = expectListBody_ || lastWasReadHeader_;
        if (!bodyDue && std::string_view(receiveBuffer_).substr(lineStart).starts_with(kPrompt)) {
            responses_.Add(std::string(kPrompt));
            lineStart += kPrompt.size();
            lastWasReadHeader_ = false;
        }
        const std::size_t searchFrom = std::max(lineStart, scannedUpTo_);
        const std::size_t crlf = receiveBuffer_.find(kCrLf, searchFrom);
        if (crlf == std::string::npos) {
            // A CR at the very end may be completed by the next arrival's LF.
            scannedUpTo_ = std::max(searchFrom, receiveBuffer_.size() - 1);
            break;
        }
        const std::size_t lineEnd = crlf + kCrLf.size();
        RouteLine(std::string_view(receiveBuffer_).substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd;
        scannedUpTo_ = lineEnd;
    }
    receiveBuffer_.erase(0, lineStart);
    scannedUpTo_ = std::max(scannedUpTo_, lineStart) - lineStart;
}

void ReceiveRouter::Reset() {
    receiveBuffer_.clear();
    scannedUpTo_ = 0;
    expectListBody_ = false;
    lastWasReadHeader_ = false;
    emptyReadBody_ = false;
}

void ReceiveRouter::RouteLine(std::string_view line) {
    const bool afterReadHeader = lastWasReadHeader_;
    lastWasReadHeader_ = false;
    if (line.starts_with("RING") || line.starts_with("NO CARRIER"))
        return;
    if (line.starts_with("+CMTI:")) {
        indications_.Add(std::string(line));
    } else if (line.starts_with("+CMGL:")) {
        listing_.Add(std::string(line));
        expectListBody_ = true;
    } else if (expectListBody_) {
        listing_.Add(std::string(line));
        expectListBody_ = false;
    } else if (line == kCrLf) {
        if (afterReadHeader)
            emptyReadBody_ = true;
    } else {
        responses_.Add(std::string(line));
        lastWasReadHeader_ = line.starts_with("+CMGR:");
    }
}
