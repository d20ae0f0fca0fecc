#include "earlier_answer.h"

#include <utility>

#include "final_result.h"
#include "line_framing.h"
#include "unsolicited_result.h"

void EarlierAnswer::Restart(bool ended) {
    unended_.clear();
    ended_ = ended;
    textDue_ = false;
    dataDue_ = false;
    listed_ = 0;
}

void EarlierAnswer::Take(std::string_view bytes) {
    unended_.append(bytes);
    std::size_t start = 0;
    for (std::size_t end; (end = unended_.find(kCrLf, start)) != std::string::npos;
         start = end + kCrLf.size())
        TakeLine(std::string_view(unended_).substr(start, end + kCrLf.size() - start));
    unended_.erase(0, start);
    // A line without end for ever (the wrong line speed) is dropped rather than grown.
    if (unended_.size() > kMostLineBytes) {
        unended_.clear();
        ended_ = false;
    }
}

void EarlierAnswer::TakeLine(std::string_view line) {
    if (line == kCrLf)
        return;
    if (std::exchange(textDue_, false)) {
        ended_ = false;
        return;
    }
    // A code the modem sends of its own (and the data line after one) ends nothing.
    if (std::exchange(dataDue_, false))
        return;
    switch (ClassifyUnsolicited(line)) {
        case Unsolicited::None:
            break;
        case Unsolicited::WithData:
        case Unsolicited::Report:
            dataDue_ = true;
            return;
        default:
            return;
    }
    textDue_ = line.starts_with("+CMGL:");
    listed_ += textDue_ ? 1 : 0;
    ended_ = IsFinalResult(line);
}
