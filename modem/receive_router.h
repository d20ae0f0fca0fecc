#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "message_text.h"
#include "queue.h"
#include "unsolicited_result.h"

// Cuts the modem's output into lines (each keeps its CR LF; the prompt "> " at the start of a
// line is queued alone) and sorts them into the driver's queues: answers, new-message
// indications, listed messages, status reports. Unsolicited result codes answer nothing and
// stay out of the answers; a message's text is taken whole, whatever its lines look like.
class ReceiveRouter {
public:
    ReceiveRouter(Queue& responses, Queue& indications, Queue& listing, Queue& reports)
        : responses_(responses), indications_(indications), listing_(listing), reports_(reports) {}

    // Takes one arrival from the port, possibly empty, possibly part of a line.
    void Route(std::string_view input);

    // A command's answer begins. Its information lines begin with `prefix` (empty: none
    // known), which lets them through where the code may also come unasked ("+CREG:").
    void BeginAnswer(std::string prefix);
    // The answer is no longer waited for: whatever still comes of it routes line by line.
    void EndAnswer() { answer_ = {}; }
    // Lines with the answer's prefix are its own after its final result too, until EndAnswer:
    // the network's answer to a USSD code follows the OK of its command.
    void KeepAnswerPastFinalResult() { answer_.pastFinalResult = true; }
    // The listing is no longer waited for: a listed text still being taken is whole as it
    // stands and goes into the listing queue.
    void FinishListedText();
    // Listed entries dropped because the listing queue was full, since the last BeginAnswer.
    int DroppedListedEntries() const { return droppedListed_; }
    // Forgets a line cut off when the last connection ended, and what it was expected to be:
    // nothing of it belongs to what the next connection brings.
    void Reset();

    const std::string& ReceiveBuffer() const { return receiveBuffer_; }

private:
    // What is known of the answer in progress, in one place: replaced when an answer begins
    // and emptied by the final result that ends it, so none of it is applied to the next one.
    struct DueAnswer {
        std::string prefix;
        std::optional<MessageText> text;  // the text of a message, being taken
        bool pastFinalResult = false;
    };

    void RouteLine(std::string_view line);
    // True when the line is part of the text being taken.
    bool TakeIntoText(std::string_view line);
    void RouteAlone(std::string_view line);
    void FinishText();
    Unsolicited UnsolicitedKind(std::string_view line) const;
    void DropLineBeyondBound();

    Queue& responses_;
    Queue& indications_;
    Queue& listing_;
    Queue& reports_;
    std::string receiveBuffer_;
    std::size_t scannedUpTo_ = 0;    // no CR LF starts before this offset in receiveBuffer_
    bool droppingLongLine_ = false;  // the line coming in is too long: dropped up to its CR LF
    DueAnswer answer_;
    int droppedListed_ = 0;
};
