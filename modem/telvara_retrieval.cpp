#include "answer_cutting.h"
#include "final_result.h"
#include "telvara.h"

bool EarlierTelvara::ReadStored(std::int16_t index, std::string& header, std::string& body) {
    Exchange exchange(*this, "AT+CMGR=" + std::to_string(index), deadlines_.command);
    // An index that holds no message draws a final result where the header belongs. The text
    // follows its header whole, whatever it says ("OK" is a message too).
    std::string result;
    return exchange.Started() && exchange.TakeLineWith("+CMGR:", header) &&
           exchange.TakeLine(body) && exchange.TakeLine(result) && IsOkResult(result);
}

bool EarlierTelvara::ReadMessage(std::int16_t index, bool& unread, std::string& number,
                                 std::string& timestamp, std::string& msg) {
    std::string header;
    std::string body;
    if (!ReadStored(index, header, body))
        return false;
    auto fields = CutReadHeader(header);
    if (!fields)
        return false;
    auto text = BodyText(body);
    if (!text)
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

bool EarlierTelvara::CheckReports(std::string& report) {
    if (ReportQueue.IsEmpty())
        return false;
    report = ReportQueue.Remove();
    return true;
}

bool EarlierTelvara::ListMessages() {
    return StartListing("AT+CMGL=\"ALL\"");
}

bool EarlierTelvara::StartListing(const std::string& command) {
    Exchange exchange(*this, command, deadlines_.command);
    if (!exchange.Started())
        return false;
    // Whatever an earlier listing left (one cut off by a hang-up, one too long for the queue)
    // is no part of this one.
    ListQueue.Clear();
    // The answer is taken from ListQueue by CheckListMessages; its closing "OK" stays in
    // ResponseQueue until the next transaction clears it.
    exchange.HandOverAnswer();
    return true;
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
            lastEnd_.finalResult = line;
            return true;
        }
    }
    return false;
}
