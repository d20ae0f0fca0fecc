/*
 * Turns the bytes a computer sends into an ordered list of replies. Each byte goes to the command
 * line or, after a prompt, to the message text, as textEntry_ says; a CR runs the line, Ctrl-Z
 * submits the text and ESC drops it. Command handlers work on the shared modem_ state and return
 * lines and a result, which are framed here. Finished answers pass through Answer, which then lets
 * the modem send what it has waiting. Echo is gathered apart and flushed before the answer, so the
 * replies keep the order of a real line.
 */
#include "modem_engine.h"

#include "status_reports.h"

#include <cctype>

#include "answer_shaping.h"
#include "modem_error_codes.h"

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kBackspace = '\b';
constexpr char kCtrlZ = '\x1A';
constexpr char kEscape = '\x1B';
constexpr const char* kCrLf = "\r\n";

// V.25ter 5.7.1: an information text between CR LF pairs.
std::string Framed(const std::string& text) {
    return kCrLf + text + kCrLf;
}

// The <err> of an error result: its number, or its words after AT+CMEE=2 (TS 27.007 9.1).
std::string ErrorValue(ErrorFamily family, int code, bool verbose) {
    return verbose ? MeaningOfErrorCode(family, code) : std::to_string(code);
}

// The lines of one command share a single frame, with one CR LF between them and none at the ends.
std::string Joined(const Lines& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? kCrLf : "") + lines[i];
    return text;
}

bool StartsWithAt(const std::string& line) {
    return line.size() >= 2 && std::toupper(static_cast<unsigned char>(line[0])) == 'A' &&
           std::toupper(static_cast<unsigned char>(line[1])) == 'T';
}

}  // namespace

// The values fill Modem by position, so they must follow the order of its members. Modem keeps
// references to the profile and the store, so both must outlive the engine.
ModemEngine::ModemEngine(const Profile& profile, MessageStore& store, std::string ownNumber,
                         SendToNetwork send)
    : modem_{profile,
             store,
             std::move(ownNumber),
             std::move(send),
             SettingsOf(profile),
             1,
             {},
             0,
             0,
             0,
             {},
             SimCard(profile.pin, profile.puk),
             {},
             Phonebook(profile.phonebook)} {}

void ModemEngine::Receive(std::string_view bytes, Replies& replies) {
    for (char c : bytes) {
        // The mode is tested for each byte because a CR may switch it in the middle of a block:
        // text sent together with its command still lands in the message.
        if (textEntry_) {
            TakeTextByte(c, replies);
        } else {
            TakeByte(c, replies);
        }
    }
    // Sends the echo of a line that is not finished yet, or that got no answer.
    FlushEcho(replies);
}

void ModemEngine::TakeByte(char c, Replies& replies) {
    // The first byte of a new line triggers this. CR, LF and backspace do not begin one.
    if (line_.empty() && c != kCr && c != kLf && c != kBackspace)
        PlayOwnLines(Place::BeforeEcho, replies);
    // Echoed before the byte is acted on, so the CR itself is part of the echo, and so is the line
    // that switches echo off.
    if (modem_.settings.echo)
        echo_ += c;
    if (c == kCr) {
        // Emptied before the line runs, so the next byte begins a fresh one.
        std::string line;
        line.swap(line_);
        RunCommandLine(line, replies);
    } else if (c == kBackspace) {
        if (!line_.empty())
            line_.pop_back();
    } else if (c != kLf || !line_.empty()) {
        // An LF at the start of a line is dropped, so the LF of a CR LF ending does not become
        // part of the next command. One inside a line is kept.
        line_ += c;
    }
}

void ModemEngine::TakeTextByte(char c, Replies& replies) {
    // The ending byte is handled before the echo below, so it is neither echoed nor stored.
    if (c == kCtrlZ || c == kEscape) {
        textEntry_ = false;
        FlushEcho(replies);
        std::string text;
        text.swap(text_);
        if (c == kEscape) {
            // TS 27.005 3.5.1: ESC cancels the message; makes differ in what they answer.
            if (!modem_.profile.cancelAnswer.empty()) {
                Answer(Framed(modem_.profile.cancelAnswer), replies);
            } else {
                // With no answer there is no AfterAnswer, so indications held back during the text
                // are released here; otherwise they would wait for the next answer.
                FlushDeferred(replies);
            }
            return;
        }
        Lines lines;
        const Result result = FinishSubmission(modem_, text, lines);
        std::string answer = OwnLinesAt(modem_.profile, Place::BeforeReport);
        for (const auto& line : lines)
            answer += Framed(Spaced(modem_.profile, line)) +
                      OwnLinesAt(modem_.profile, Place::AfterReport);
        // Numbers the texts ended with Ctrl-Z from 1; a cancelled text takes no number.
        Answer(answer + FinalText(result), replies, ++textCount_);
        return;
    }
    if (modem_.settings.echo)
        echo_ += c;
    text_ += c;
}

void ModemEngine::RunCommandLine(const std::string& line, Replies& replies) {
    if (!StartsWithAt(line))
        return;  // V.25ter 5.2.1: nothing but "AT" starts a command
    // Counted before anything is sent, so that the replies carry the number of this line. Ignored
    // lines are not counted.
    ++commandCount_;
    if (onCommandLine_)
        onCommandLine_(line);
    FlushEcho(replies);
    const auto commands = ParseCommandLine(std::string_view(line).substr(2));
    std::string text;
    // A line that cannot be parsed runs none of its commands and ends in ERROR.
    const Result result = commands ? RunCommands(*commands, text) : Error();
    if (result.kind != Result::Kind::Prompt) {
        PlayOwnLines(Place::BeforeAnswer, replies);
        Answer(text + FinalText(result), replies);
        return;
    }
    // The prompt does not go through Answer, so no unsolicited line follows it and it does not
    // count as an answer. Lines from earlier commands of the same line stand before it in the same
    // reply.
    textEntry_ = true;
    text += OwnLinesAt(modem_.profile, Place::BeforePrompt);
    Reply prompt{Reply::Kind::Prompt, {text + kCrLf + "> "}, commandCount_};
    // Some makes write the prompt in two pieces; the computer must join them.
    if (modem_.profile.splitPrompt)
        prompt.parts = {text + kCrLf + ">", " "};
    replies.push_back(std::move(prompt));
}

Result ModemEngine::RunCommands(const std::vector<AtCommand>& commands, std::string& text) {
    for (const auto& command : commands) {
        Lines lines;
        Result result;
        const auto fixed = modem_.profile.answers.find(command.name);
        // The order matters: a SIM refusal wins over a fixed answer of the profile, and that wins
        // over the handler. Fixed answers serve the action form alone and end in OK, the default
        // of `result`.
        if (const auto refusal = SimRefusal(modem_, command.name)) {
            result = *refusal;
        } else if (fixed != modem_.profile.answers.end() &&
                   command.form == AtCommand::Form::Action) {
            lines = fixed->second;
        } else if (Handler handler = HandlerOf(command.name)) {
            result = handler(modem_, command, lines);
        } else {
            result = Error();
        }
        ShapeAnswerLines(modem_.profile, command.name, lines);
        if (!lines.empty())
            text += Framed(Joined(lines));
        // The first command that does not end in OK stops the line. If the second of three fails,
        // the first one's text stays, the error follows and the third never runs.
        if (result.kind != Result::Kind::Ok)
            return result;
    }
    return Ok();
}

std::string ModemEngine::FinalText(const Result& result) const {
    switch (result.kind) {
        case Result::Kind::Ok:
            return Framed("OK");
        case Result::Kind::CmeError:
            // Level 0 hides the code behind plain ERROR, 1 shows the number and 2 the words.
            if (modem_.settings.cmee == 0)
                return Framed("ERROR");
            return Framed("+CME ERROR: " +
                          ErrorValue(ErrorFamily::Cme, result.code, modem_.settings.cmee == 2));
        case Result::Kind::CmsError:
            // TS 27.005 3.2.5: +CMS ERROR stands whatever AT+CMEE says; only its form follows.
            return Framed("+CMS ERROR: " +
                          ErrorValue(ErrorFamily::Cms, result.code, modem_.settings.cmee == 2));
        default:
            return Framed("ERROR");
    }
}

void ModemEngine::Answer(std::string text, Replies& replies, int messageText) {
    replies.push_back({Reply::Kind::Answer, {std::move(text)}, commandCount_, messageText});
    AfterAnswer(replies);
}

// Between answers the modem may speak unasked: indications held back, its start-up banner,
// and its own status.
void ModemEngine::AfterAnswer(Replies& replies) {
    PlayOwnLines(Place::AfterAnswer, replies);
    FlushDeferred(replies);
    ::DeliverDueReports(modem_, std::chrono::steady_clock::now());
    // Handlers may have left lines here too. They are cleared once sent, so that the next answer
    // does not repeat them.
    for (const auto& line : modem_.afterAnswer)
        replies.push_back({Reply::Kind::Unsolicited, {Framed(line)}});
    modem_.afterAnswer.clear();
    const Profile& profile = modem_.profile;
    ++answerCount_;
    // The counter passes each value once, so the banner comes a single time, and not at all for a
    // bannerAfter of 0.
    if (answerCount_ == profile.bannerAfter)
        for (const auto& line : profile.banner)
            replies.push_back({Reply::Kind::Unsolicited, {Framed(line)}});
    // The test for 0 comes first because the remainder below would divide by it.
    if (profile.unsolicitedEvery == 0 || profile.unsolicited.empty() ||
        answerCount_ % profile.unsolicitedEvery != 0)
        return;
    // Goes round the list: with two lines and every third answer, answer 3 brings the first, 6 the
    // second and 9 the first again.
    const std::string& line = profile.unsolicited[nextUnsolicited_++ % profile.unsolicited.size()];
    replies.push_back({Reply::Kind::Unsolicited, {Framed(line)}});
}

void ModemEngine::PlayOwnLines(Place place, Replies& replies) {
    std::string lines = OwnLinesAt(modem_.profile, place);
    if (!lines.empty())
        replies.push_back({Reply::Kind::Unsolicited, {std::move(lines)}});
}

void ModemEngine::FlushDeferred(Replies& replies) {
    // These lines were framed when they were held back, so they go out as they are.
    for (auto& line : deferred_) replies.push_back({Reply::Kind::Unsolicited, {std::move(line)}});
    deferred_.clear();
}

void ModemEngine::FlushEcho(Replies& replies) {
    if (echo_.empty())
        return;
    replies.push_back({Reply::Kind::Echo, {std::move(echo_)}});
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    echo_.clear();
}

bool ModemEngine::Deliver(const StoredMessage& message, Replies& replies) {
    const int index = modem_.store.AddReceived(message);
    // Index 0 means that nothing was stored. Below this point the result is true, even when no
    // indication is sent.
    if (index == 0)
        return false;
    const ModemSettings& settings = modem_.settings;
    if (settings.indicationMode == 0 || settings.indicationMt != 1)
        return true;
    const std::string indication =
        Framed(Spaced(modem_.profile, "+CMTI: \"" + modem_.store.Chosen(MessageStore::Receive) +
                                          "\"," + std::to_string(index)));
    // Some modems announce one message more than once.
    for (int i = 0; i < modem_.profile.indicationRepeat; ++i) {
        // An indication in the middle of text entry would mix with the message being typed, so it
        // waits for the text to end.
        if (textEntry_) {
            deferred_.push_back(indication);
        } else {
            replies.push_back({Reply::Kind::Unsolicited, {indication}});
        }
    }
    return true;
}

void ModemEngine::DeliverDueReports(Replies& replies) {
    // Like an indication, a report waits while the computer types a message's text.
    if (textEntry_)
        return;
    ::DeliverDueReports(modem_, std::chrono::steady_clock::now());
    for (const auto& line : modem_.afterAnswer)
        replies.push_back({Reply::Kind::Unsolicited, {Framed(line)}});
    modem_.afterAnswer.clear();
}

std::optional<std::chrono::steady_clock::time_point> ModemEngine::NextReportDue() const {
    // Text entry is not considered, so the time given may already have passed while the report is
    // still waiting.
    return ::NextReportDue(modem_);
}

// Settings, counters and held-back indications survive; the latter go out after the next answer.
void ModemEngine::LineDropped() {
    line_.clear();
    echo_.clear();
    text_.clear();
    textEntry_ = false;
}
