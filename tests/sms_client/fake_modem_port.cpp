/*
 * Plays the modem's side of a serial line: what the program writes is cut into lines, recorded,
 * and answered from the test's tables. An answer depends on what earlier lines set up, namely a
 * prompt waiting for its text, the HEX character set or PDU mode. In PDU mode the text-mode
 * answers are encoded again as PDUs, so a test writes its messages once for both modes. Answers
 * return through the Qt event loop, or gather while held until they are released.
 */
#include "fake_modem_port.h"

#include <QTimer>
#include <algorithm>

#include "answer_cutting.h"
#include "cp437.h"
#include "sms/address.h"
#include "sms/deliver.h"
#include "sms/timestamp_text.h"

namespace {

// The SMS-DELIVER of a message that text mode gives with these fields and this text (code
// page 437); its <stat>, 0 unread or 1 read.
std::string PduEntry(const std::string& head, const MessageFields& fields,
                     const std::string& body) {
    const auto sender = sms::AddressOfText(fields.number, true);
    const auto pdus =
        sms::EncodeDeliverText(sender ? *sender : sms::Address{}, sms::TimestampOfModemText(fields.timestamp),
                               FromCp437(body).toStdString(), 0);
    // A text that cannot be encoded yields no entry, and the listing goes on without it.
    if (!pdus || pdus->empty())
        return {};
    const auto& pdu = pdus->front();
    return head + std::to_string(fields.unread ? 0 : 1) + ",," + std::to_string(pdu.length) +
           "\r\n" + pdu.hex + "\r\n";
}

// Lines of a text-mode answer, each without its CR LF; a blank one is a text's only where it
// follows a header.
std::vector<std::string> LinesOf(const std::string& answer) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < answer.size()) {
        const std::size_t end = answer.find("\r\n", start);
        // A last line without CR LF is kept, while an answer that ends in CR LF adds no empty
        // line: "A\r\nB\r\n" gives A and B.
        const std::string line = answer.substr(start, end == std::string::npos ? end : end - start);
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return lines;
}

std::string PduListing(const std::string& textListing) {
    const auto lines = LinesOf(textListing);
    std::string listing;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const auto header = CutListHeader(lines[i] + "\r\n");
        if (!header)
            continue;
        // The ++i takes the text line along with its header, so a text that itself looks like a
        // header is not read as one.
        listing += "\r\n" + PduEntry("+CMGL: " + std::to_string(header->index) + ",",
                                       header->fields, lines[++i]);
    }
    return listing + "\r\nOK\r\n";
}

std::string PduRead(const std::string& textRead) {
    const auto lines = LinesOf(textRead);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (const auto fields = CutReadHeader(lines[i] + "\r\n"))
            return "\r\n" + PduEntry("+CMGR: ", *fields, lines[i + 1]) + "\r\nOK\r\n";
    return textRead;  // an error, or nothing stored
}

}  // namespace

void FakeModemPort::Written(const std::string& text) {
    output_ += text;
    std::size_t end = 0;
    // Either a CR or Ctrl-Z ends a line. One write may hold several lines, and an unfinished one
    // stays in output_ for the next write.
    while ((end = output_.find_first_of("\r\x1a")) != std::string::npos) {
        const std::string line = output_.substr(0, end);
        // The line is taken out before it is handled, so a write made from the hook does not find
        // it again.
        output_.erase(0, end + 1);
        Handle(line);
    }
}

void FakeModemPort::Handle(const std::string& line) {
    // The order counts: the line is recorded, then the hook runs, then the answer is made. A hook
    // can therefore count this line, change its answer or call Hold() in time for it.
    written.push_back(line);
    if (onWritten)
        onWritten(line);
    const std::string answer = AnswerTo(line);
    if (holding_)
        held_ += answer;
    else
        DeliverLater(answer);
}

std::string FakeModemPort::AnswerTo(const std::string& line) {
    // This comes before the command checks, so whatever follows the prompt is taken as the
    // message, even a text that looks like a command.
    if (awaitingText_) {
        awaitingText_ = false;
        return sentReport;
    }
    if (line.starts_with("AT+CSCS="))
        hex_ = line == "AT+CSCS=\"HEX\"";
    if (line.starts_with("AT+CMGF="))
        pdu_ = line == "AT+CMGF=0";
    if (pdu_ && (line == "AT+CMGL=4" || line.starts_with("AT+CMGR=")))
        return PduAnswerTo(line);
    if (const auto found = hexAnswers.find(line); hex_ && found != hexAnswers.end())
        return found->second;
    // The table comes before the built-in prompt: an entry for an AT+CMGS line replaces the
    // prompt, and the next line is then an ordinary command.
    if (const auto found = answers.find(line); found != answers.end())
        return found->second;
    if (line.starts_with("AT+CMGS=")) {
        awaitingText_ = true;
        return "\r\n> ";
    }
    return "\r\nOK\r\n";
}

std::string FakeModemPort::PduAnswerTo(const std::string& line) {
    // An entry made for AT+CMGL=4 itself is given as it stands; a read is converted to its PDU
    // form.
    if (const auto found = answers.find(line); found != answers.end())
        return line == "AT+CMGL=4" ? found->second : PduRead(found->second);
    if (line == "AT+CMGL=4") {
        const auto listing = answers.find("AT+CMGL=\"ALL\"");
        return listing == answers.end() ? "\r\nOK\r\n" : PduListing(listing->second);
    }
    return "\r\nOK\r\n";
}

void FakeModemPort::Release() {
    holding_ = false;
    // All held answers go out as one delivery, and held_ is left empty for the next Hold().
    DeliverLater(std::exchange(held_, {}));
}

void FakeModemPort::Arrive(const std::string& text) {
    // Holding does not apply here: unasked text gets through while answers are held back.
    DeliverLater(text);
}

void FakeModemPort::DeliverLater(const std::string& text) {
    if (text.empty())
        return;
    // Even with no delay this runs from the event loop, never inside the write that caused it.
    QTimer::singleShot(0, &context_, [this, text] { Deliver(text); });
}

int FakeModemPort::Count(const std::string& line) const {
    return static_cast<int>(std::count(written.begin(), written.end(), line));
}
