#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The text of a message after its header, taken line by line. In text mode the modem writes a
// text raw (TS 27.005 3.4.2, 3.4.3): its first line is text whatever it says, and it may hold
// line breaks. A blank line is kept back until the next line tells whether it is text or the
// framing a modem puts before its final result or its own lines.
class MessageText {
public:
    enum class Kind {
        Read,    // after "+CMGR:": ends at the final result
        Listed,  // after "+CMGL:": ends at the next header or the final result
        Data,    // after an unsolicited code with data: one line, dropped
        Report,  // after "+CDS: <length>": the report's PDU, one line
    };

    MessageText(Kind kind, std::string header) : kind_(kind), header_(std::move(header)) {}

    Kind GetKind() const { return kind_; }
    const std::string& Header() const { return header_; }
    // No line of it has come yet: the next line that is not blank is text, whatever it says.
    bool AwaitsFirstLine() const { return !taken_ && !blankHeld_; }
    bool BlankHeld() const { return blankHeld_; }
    // The one line of a Data or Report text has come.
    bool Complete() const { return (kind_ == Kind::Data || kind_ == Kind::Report) && taken_; }

    void HoldBlank();
    // The kept-back blank line was framing.
    void DropBlank() { blankHeld_ = false; }
    void Add(std::string_view line);
    // The lines joined by CR LF, with a closing CR LF; none when it grew too long to keep.
    std::optional<std::string> Text() const;

private:
    void Append(std::string_view lineText);

    Kind kind_;
    std::string header_;
    std::string text_;
    bool taken_ = false;
    bool blankHeld_ = false;
    bool tooLong_ = false;
};
