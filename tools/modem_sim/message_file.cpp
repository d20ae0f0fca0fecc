/*
 * Reads the text form of stored messages, writes one message in that form, and places what was
 * read in a store. ParseMessageFile splits the text into lines and hands each value to the reader
 * that KeyTable holds for its key; the reader fills in the last message of the result, and one
 * refusal discards them all. FormatMessageBlock writes keys that these readers take.
 * StoreFiledMessages moves the store's Read choice from storage to storage as it goes and sets it
 * back once all are in.
 */
#include "message_file.h"

#include <charconv>
#include <functional>
#include <map>

#include "character_set.h"
#include "message_pdu.h"

namespace {

bool IsStatus(const std::string& s) {
    return s == "REC UNREAD" || s == "REC READ" || s == "STO UNSENT" || s == "STO SENT";
}

// Gives nothing for a lone backslash at the end, an unknown escape or an \x without two hex
// digits.
std::optional<std::string> Unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        const char c = text[i];
        if (c == 'n' || c == 'r' || c == 't' || c == '\\') {
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : '\\';
        } else if (c == 'x' && i + 2 < text.size()) {
            const auto byte = BytesOfHex(text.substr(i + 1, 2));
            if (!byte)
                return std::nullopt;
            out += *byte;
            // `i` is on the "x" here; this moves it to the second digit and the loop steps past
            // that.
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Undoes what Unescaped reads. The cast to unsigned matters: where char is signed, the bytes of a
// UTF-8 character beyond ASCII are negative and would otherwise pass for control characters.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += "\\x" + HexOfBytes(std::string_view(&c, 1));
        } else {
            out += c;
        }
    }
    return out;
}

using KeyReader = std::function<bool(FiledMessage&, const std::string&)>;

// A reader returns false to refuse its value. It may have changed the message by then, which does
// no harm because ParseMessageFile drops the whole result.
const std::map<std::string, KeyReader>& KeyTable() {
    static const std::map<std::string, KeyReader> table{
        {"index",
         [](FiledMessage& m, const std::string& v) {
             // The number has to use up the whole value: "3x" stops at the "x" and is refused.
             const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), m.index);
             return ec == std::errc() && end == v.data() + v.size() &&
                    MessageStore::InRange(m.index);
         }},
        {"status",
         [](FiledMessage& m, const std::string& v) {
             m.message.status = v;
             return IsStatus(v);
         }},
        {"from", [](FiledMessage& m, const std::string& v) { return m.message.address = v, true; }},
        {"storage",
         [](FiledMessage& m, const std::string& v) { return m.storage = v, !v.empty(); }},
        {"alpha", [](FiledMessage& m, const std::string& v) { return m.message.alpha = v, true; }},
        {"time",
         [](FiledMessage& m, const std::string& v) { return m.message.timestamp = v, true; }},
        {"text",
         [](FiledMessage& m, const std::string& v) {
             const auto text = Unescaped(v);
             if (text)
                 m.message.body = *text;
             // This is set before FitsOneMessage, which looks at it to decide whether the body is
             // encoded as text or as 8-bit data.
             m.message.data = false;
             return text.has_value() && FitsOneMessage(m.message);
         }},
        {"data",
         [](FiledMessage& m, const std::string& v) {
             const auto bytes = BytesOfHex(v);
             if (bytes)
                 m.message.body = *bytes;
             m.message.data = true;
             return bytes.has_value() && FitsOneMessage(m.message);
         }},
        {"pdu",
         [](FiledMessage& m, const std::string& v) {
             auto received = ReceivedMessageOf(v);
             if (received) {
                 // The PDU replaces the whole message, so a status from an earlier line is carried
                 // over first. Sender, name, time or text given before the "pdu" line are lost;
                 // the index and storage sit outside the message and stay.
                 received->status = m.message.status;
                 m.message = std::move(*received);
             }
             return received.value.has_value();
         }},
    };
    return table;
}

std::string WithoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return std::string(line);
}

}  // namespace

MessageFileResult ParseMessageFile(std::string_view text) {
    MessageFileResult result;
    bool inBlock = false;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string line = WithoutCr(text.substr(0, end));
        // The last line may have no newline: `end` is then the size, and end + 1 would reach past
        // the text.
        text.remove_prefix(std::min(end + 1, text.size()));
        ++lineNumber;
        // A comment line leaves `inBlock` alone, so it may stand in the middle of a block.
        if (line.starts_with("#"))
            continue;
        if (line.empty()) {
            // The next message is made only when a key line follows, so several blank lines in a
            // row, or some at the end, add no empty messages.
            inBlock = false;
            continue;
        }
        if (!inBlock)
            result.messages.emplace_back();
        inBlock = true;
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        // Only the first space separates: "status REC UNREAD" gives the key "status" and the value
        // "REC UNREAD". A key alone has an empty value.
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        const auto reader = KeyTable().find(key);
        if (reader == KeyTable().end() || !reader->second(result.messages.back(), value))
            return {{}, "line " + std::to_string(lineNumber) + ": cannot read \"" + line + "\""};
    }
    return result;
}

std::string FormatMessageBlock(const StoredMessage& message) {
    // The status goes before the PDU; the "pdu" reader keeps it. Sender, time and text are read
    // back out of the PDU.
    if (!message.pdu.empty())
        return "status " + message.status + "\npdu " + message.pdu + "\n";
    std::string block = "status " + message.status + "\nfrom " + message.address + "\n";
    if (!message.alpha.empty())
        block += "alpha " + message.alpha + "\n";
    block += "time " + message.timestamp + "\n";
    // Escaping keeps a line break in the body from ending the line and starting a new key.
    block += message.data ? "data " + HexOfBytes(message.body) : "text " + Escaped(message.body);
    return block + "\n";
}

bool StoreFiledMessages(const std::vector<FiledMessage>& messages, MessageStore& store,
                        std::string& error) {
    // The starting choice is kept: it serves messages that name no storage, and it is restored at
    // the end.
    const std::string first = store.Chosen(MessageStore::Read);
    for (const auto& filed : messages) {
        if (!store.Choose(MessageStore::Read, filed.storage.empty() ? first : filed.storage)) {
            error = "no storage " + filed.storage + " in the profile";
            return false;
        }
        // A given index must still be vacant, so a second "index 3" for the same storage is
        // refused. Index 0 means none was given, and Add finds the place.
        const bool stored = filed.index > 0 ? (store.At(filed.index) == nullptr &&
                                               store.Put(filed.index, filed.message))
                                            : store.Add(filed.message) > 0;
        if (!stored) {
            error = filed.index > 0 ? "index " + std::to_string(filed.index) +
                                          " given twice or beyond the storage"
                                    : "more messages than the storage holds";
            return false;
        }
    }
    store.Choose(MessageStore::Read, first);
    return true;
}
