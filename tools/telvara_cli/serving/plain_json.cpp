/*
 * Builds JSON lines by appending to one string, with no JSON tree in between. Each text is checked
 * as it is added, and a single one outside printable ASCII makes the whole line come back as none.
 * The two functions at the end fix the order of the keys by the order of their calls, so a new
 * member must go in at its sorted place.
 */
#include "plain_json.h"

#include <algorithm>

namespace {

// A byte of a UTF-8 letter such as "é" fails whether char is signed (below 0x20) or unsigned
// (above 0x7F).
bool Plain(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// One object, its members added in the order of their keys.
class PlainObject {
public:
    PlainObject() { line_.reserve(256); }
    void Text(std::string_view key, std::string_view value) {
        Key(key);
        // Once false it stays false: later members are still appended, but Line() gives none of
        // it.
        plain_ = plain_ && Plain(value);
        line_ += '"';
        for (const char c : value) {
            // Quote and backslash are the only printable ASCII characters that JSON requires to be
            // escaped; control characters have already made the line not plain.
            if (c == '"' || c == '\\')
                line_ += '\\';
            line_ += c;
        }
        line_ += '"';
    }
    // An empty text is null.
    void TextOrNull(std::string_view key, std::string_view value) {
        if (value.empty())
            Null(key);
        else
            Text(key, value);
    }
    void Number(std::string_view key, long long value) {
        Key(key);
        line_ += std::to_string(value);
    }
    void Bool(std::string_view key, bool value) {
        Key(key);
        line_ += value ? "true" : "false";
    }
    void Null(std::string_view key) {
        Key(key);
        line_ += "null";
    }
    void Numbers(std::string_view key, const std::vector<std::optional<int>>& values) {
        Key(key);
        line_ += '[';
        // A part without a reference keeps its place as null: 12 and none give [12,null].
        for (std::size_t i = 0; i < values.size(); ++i)
            line_ += (i ? "," : "") + (values[i] ? std::to_string(*values[i]) : "null");
        line_ += ']';
    }
    std::optional<std::string> Line() {
        if (!plain_)
            return std::nullopt;
        return line_ + "}\n";
    }

private:
    void Key(std::string_view key) {
        // The opening brace comes with the first key, a comma before each later one. Keys are
        // written unescaped, so they must be plain names.
        line_ += line_.empty() ? "{\"" : ",\"";
        line_ += key;
        line_ += "\":";
    }

    std::string line_;
    bool plain_ = true;
};

}  // namespace

std::optional<std::string> PlainReceivedLine(const StoredReceived& row) {
    const ReceivedRecord& message = row.message;
    PlainObject object;
    object.Text("from", message.from);
    object.Number("id", row.id);
    // Left out altogether when nothing is missing, unlike the members that become null.
    if (!message.missing.empty())
        object.Text("missing", message.missing);
    object.Text("modem", message.modem);
    object.Number("parts", message.parts);
    object.TextOrNull("received_at", row.receivedAt);
    object.Text("text", message.text);
    object.TextOrNull("time", message.time);
    return object.Line();
}

std::optional<std::string> PlainOutgoingLine(const OutgoingRecord& message,
                                             const OutgoingNotes& notes) {
    PlainObject object;
    object.TextOrNull("delivery", notes.delivery);
    object.TextOrNull("error", message.error);
    object.TextOrNull("finished_at", message.finishedAt);
    object.Number("id", message.id);
    object.TextOrNull("modem", message.sentBy.empty() ? message.forModem : message.sentBy);
    object.TextOrNull("next_try_at", message.nextTryAt);
    // A count of 0 is shown as null, not as 0.
    if (message.parts > 0)
        object.Number("parts", message.parts);
    else
        object.Null("parts");
    object.TextOrNull("queued_at", message.queuedAt);
    object.Numbers("references", message.references);
    object.Bool("report", message.report);
    object.Text("state", message.state);
    object.Text("text", message.text);
    object.Text("to", message.to);
    object.Number("tries", message.tries);
    object.TextOrNull("waiting", notes.waiting);
    return object.Line();
}
