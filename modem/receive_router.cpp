#include "receive_router.h"

#include <algorithm>
#include <utility>

#include "final_result.h"
#include "line_framing.h"

namespace {

// "+CDS: <length>" CR LF: nothing but the length after the colon.
bool PduFollows(std::string_view line) {
    std::string_view rest = line.substr(line.find(':') + 1);
    rest.remove_suffix(kCrLf.size());
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    return !rest.empty() && rest.find_first_not_of("0123456789 ") == std::string_view::npos;
}

}  // namespace

void ReceiveRouter::Route(std::string_view input) {
    receiveBuffer_.append(input);
    // Lines are cut by offset and the buffer is trimmed once at the end, so a long answer
    // costs time in proportion to its length, whole or byte by byte.
    std::size_t lineStart = 0;
    while (lineStart < receiveBuffer_.size()) {
        // The prompt counts only at the start of a line (TS 27.005 3.5.1: CR LF "> "), and never
        // where a message's text is due: a text may begin with "> " too.
        const std::string_view rest = std::string_view(receiveBuffer_).substr(lineStart);
        if (!answer_.text && !droppingLongLine_ && rest.starts_with(kPrompt)) {
            responses_.Add(std::string(kPrompt));
            lineStart += kPrompt.size();
        }
        const std::size_t searchFrom = std::max(lineStart, scannedUpTo_);
        const std::size_t crlf = receiveBuffer_.find(kCrLf, searchFrom);
        if (crlf == std::string::npos) {
            // A CR at the very end may be completed by the next arrival's LF.
            scannedUpTo_ = std::max(searchFrom, receiveBuffer_.size() - 1);
            break;
        }
        const std::size_t lineEnd = crlf + kCrLf.size();
        if (!std::exchange(droppingLongLine_, false))
            RouteLine(std::string_view(receiveBuffer_).substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd;
        scannedUpTo_ = lineEnd;
    }
    receiveBuffer_.erase(0, lineStart);
    scannedUpTo_ = std::max(scannedUpTo_, lineStart) - lineStart;
    DropLineBeyondBound();
}

void ReceiveRouter::DropLineBeyondBound() {
    // A modem that babbles without CR LF must not grow the buffer for ever: past the bound the
    // line is dropped, up to its CR LF whenever that comes. A CR at the end may be half of it.
    if (receiveBuffer_.size() <= kMostLineBytes)
        return;
    receiveBuffer_ = receiveBuffer_.back() == '\r' ? "\r" : "";
    scannedUpTo_ = 0;
    droppingLongLine_ = true;
}

void ReceiveRouter::BeginAnswer(std::string prefix) {
    answer_ = {std::move(prefix), std::nullopt};
    droppedListed_ = 0;
}

void ReceiveRouter::FinishListedText() {
    if (answer_.text && answer_.text->GetKind() == MessageText::Kind::Listed)
        FinishText();
}

void ReceiveRouter::Reset() {
    receiveBuffer_.clear();
    scannedUpTo_ = 0;
    droppingLongLine_ = false;
    answer_ = {};
}

void ReceiveRouter::RouteLine(std::string_view line) {
    if (answer_.text && TakeIntoText(line))
        return;
    RouteAlone(line);
}

bool ReceiveRouter::TakeIntoText(std::string_view line) {
    MessageText& text = *answer_.text;
    if (line == kCrLf) {
        text.HoldBlank();
        return true;
    }
    // Past its first line, the modem's own lines keep their way: the final result ends the text
    // (framed by a blank line, so a line "OK" of the text is none), and so does the next header
    // of a listing; an unsolicited code comes between its lines.
    if (!text.AwaitsFirstLine()) {
        const bool finalResult = text.BlankHeld() && IsFinalResult(line);
        const bool nextHeader =
            text.GetKind() == MessageText::Kind::Listed && line.starts_with("+CMGL:");
        if (finalResult || nextHeader) {
            FinishText();
            return false;
        }
        if (UnsolicitedKind(line) != Unsolicited::None) {
            text.DropBlank();
            return false;
        }
    }
    text.Add(line);
    if (text.Complete())
        FinishText();
    return true;
}

void ReceiveRouter::FinishText() {
    const MessageText text = std::move(*answer_.text);
    answer_.text.reset();
    const auto body = text.Text();
    if (!body)
        return;
    switch (text.GetKind()) {
        case MessageText::Kind::Read:
            responses_.Add(*body);
            break;
        case MessageText::Kind::Listed:
            // Header and text go in together or not at all, so that they stay paired.
            if (listing_.Room() >= 2) {
                listing_.Add(text.Header());
                listing_.Add(*body);
            } else {
                ++droppedListed_;
            }
            break;
        case MessageText::Kind::Report:
            // "+CDS: <length>" CR LF and its PDU CR LF, as one entry.
            reports_.Add(text.Header() + *body);
            break;
        case MessageText::Kind::Data:
            break;
    }
}

void ReceiveRouter::RouteAlone(std::string_view line) {
    if (line == kCrLf)
        return;
    switch (UnsolicitedKind(line)) {
        case Unsolicited::NewMessage:
            indications_.Add(std::string(line));
            return;
        case Unsolicited::WithData:
            if (!answer_.text)
                answer_.text.emplace(MessageText::Kind::Data, std::string());
            return;
        case Unsolicited::Report:
            // PDU mode gives the length alone and the PDU on the next line (TS 27.005 3.4.1);
            // text mode gives the report's fields on the line itself.
            if (!PduFollows(line))
                reports_.Add(std::string(line));
            else if (!answer_.text)
                answer_.text.emplace(MessageText::Kind::Report, std::string(line));
            return;
        case Unsolicited::ReportStored:
            reports_.Add(std::string(line));
            return;
        case Unsolicited::Status:
            return;
        case Unsolicited::None:
            break;
    }
    if (line.starts_with("+CMGL:")) {
        answer_.text.emplace(MessageText::Kind::Listed, std::string(line));
        return;
    }
    responses_.Add(std::string(line));
    if (IsFinalResult(line))
        answer_ =
            answer_.pastFinalResult ? DueAnswer{answer_.prefix, std::nullopt, true} : DueAnswer{};
    else if (line.starts_with("+CMGR:"))
        answer_.text.emplace(MessageText::Kind::Read, std::string());
}

Unsolicited ReceiveRouter::UnsolicitedKind(std::string_view line) const {
    // The command's own information line, though the same code may also come unasked.
    if (!answer_.prefix.empty() && line.starts_with(answer_.prefix))
        return Unsolicited::None;
    return ClassifyUnsolicited(line);
}
