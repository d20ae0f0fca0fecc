#include "answer_cutting.h"
#include "final_result.h"
#include "line_framing.h"
#include "telvara.h"

bool EarlierTelvara::ReadMessage(std::int16_t index, bool& unread, std::string& number,
                                 std::string& timestamp, std::string& msg) {
    Exchange exchange(*this, "AT+CMGR=" + std::to_string(index), deadlines_.command);
    // An index that holds no message draws a final result where the header belongs.
    std::string header;
    if (!exchange.Started() || !exchange.TakeLine(header))
        return false;
    auto fields = CutReadHeader(header);
    if (!fields)
        return false;
    // The line after the header is the text, whatever it says ("OK" is a message too); an empty
    // text is a blank line, which only the router has seen.
    if (!exchange.WaitFor([this] { return router_.EmptyReadBody() || !ResponseQueue.IsEmpty(); }))
        return false;
    std::string body(kCrLf);
    if (!router_.EmptyReadBody())
        body = ResponseQueue.Remove();
    std::string result;
    auto text = BodyText(body);
    if (!exchange.TakeLine(result) || !IsOkResult(result) || !text)
        return false;
    unread = fields->unread;
    number = std::move(fields->number);
    timestamp = std::move(fields->timestamp);
    msg = std::move(*text);
    return true;
}

bool EarlierTelvara::CheckMessages(std::int16_t& index) {
    if (IndicationQueue.IsEmpty())
        return false;
    const auto value = IndicationIndex(IndicationQueue.Remove());
    if (!value)
        return false;
    index = *value;
    return true;
}

bool EarlierTelvara::ListMessages() {
    Exchange exchange(*this, "AT+CMGL=\"ALL\"", deadlines_.command);
    // The answer is taken from ListQueue by CheckListMessages; its closing "OK" stays in
    // ResponseQueue until the next transaction clears it.
    return exchange.Started();
}

bool EarlierTelvara::CheckListMessages(std::int16_t& index, bool& unread, std::string& number,
                                       std::string& timestamp, std::string& msg) {
    if (ListQueue.Count() < 2)
        return false;
    const std::string header = ListQueue.Remove();
    const std::string body = ListQueue.Remove();
    auto listed = CutListHeader(header);
    auto text = BodyText(body);
    if (!listed || !text)
        return false;
    index = listed->index;
    unread = listed->fields.unread;
    number = std::move(listed->fields.number);
    timestamp = std::move(listed->fields.timestamp);
    msg = std::move(*text);
    return true;
}

bool EarlierTelvara::CheckListEnd(bool& ok) {
    // The final result comes after the last entry: entries still queued come first.
    if (ListQueue.Count() >= 2)
        return false;
    while (!ResponseQueue.IsEmpty()) {
        const std::string line = ResponseQueue.Remove();
        if (IsFinalResult(line)) {
            ok = IsOkResult(line);
            return true;
        }
    }
    return false;
}
