#include "message_text.h"

#include "line_framing.h"

void MessageText::HoldBlank() {
    // Two blank lines running: the first was an empty line of the text.
    if (blankHeld_)
        Append({});
    blankHeld_ = true;
}

void MessageText::Add(std::string_view line) {
    if (blankHeld_)
        Append({});
    blankHeld_ = false;
    Append(line.substr(0, line.size() - kCrLf.size()));
}

void MessageText::Append(std::string_view lineText) {
    if (tooLong_)
        return;
    if (taken_)
        text_ += kCrLf;
    text_ += lineText;
    taken_ = true;
    // No message holds so much: a modem that babbles after a header must not grow it for ever.
    if (text_.size() > kMostLineBytes) {
        tooLong_ = true;
        text_.clear();
    }
}

std::optional<std::string> MessageText::Text() const {
    if (tooLong_)
        return std::nullopt;
    return text_ + std::string(kCrLf);
}
