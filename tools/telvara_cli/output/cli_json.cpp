/*
 * Builds the JSON objects for messages, reports, sends, signal, ports and storages, and turns an
 * object into one line of output. The builders share small helpers that decide how a value is
 * written: Text keeps a string as it is, even when empty, while KnownText, Known and UsbId give
 * null for a value that is missing. JsonLine serialises the object and passes it through
 * InertOnATerminal, which works on the finished UTF-8 bytes and not on the single fields.
 */
#include "cli_json.h"

#include <algorithm>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QTimeZone>
#include <cstdio>

namespace {

// A leading U+FEFF is part of the text: Qt's plain conversion would take it as a byte order
// mark and drop it.
QJsonValue Text(const std::string& text) {
    // ConvertInitialBom makes the decoder keep a leading U+FEFF as a character. The size is passed
    // along, so a NUL inside the text does not end it.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return QString(utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))));
}

// An empty text is a value not known.
QJsonValue KnownText(const std::string& text) {
    return text.empty() ? QJsonValue() : Text(text);
}

template <typename T>
QJsonValue Known(const std::optional<T>& value) {
    // Only a missing value becomes null; a 0 that is present stays 0.
    return value ? QJsonValue(*value) : QJsonValue();
}

QJsonArray Numbers(const std::vector<int>& numbers) {
    QJsonArray array;
    for (const int n : numbers) array.append(n);
    return array;
}

QJsonValue UsbId(std::optional<std::uint16_t> id) {
    if (!id)
        return {};
    // Four digits and the closing NUL: 16 bits never need more. Leading zeros are kept, so 0x67b
    // is written "067b".
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04x", *id);
    return QString(hex);
}

// The code point of the UTF-8 sequence at `at` that a terminal obeys or that turns the text
// around (DEL and the C1 controls, the bidirectional marks, embeddings, overrides and
// isolates, the line and paragraph separators), and its length; none for any other.
std::optional<std::pair<unsigned, std::size_t>> ActiveAt(const std::string& json, std::size_t at) {
    // Past the end it gives 0, which matches no sequence below, so one cut short at the end of the
    // string is left as it is.
    const auto byte = [&](std::size_t i) {
        return at + i < json.size() ? static_cast<unsigned char>(json[at + i]) : 0u;
    };
    if (byte(0) == 0x7F)
        return std::pair{0x7Fu, std::size_t{1}};
    // U+0080 to U+009F are encoded as C2 and then the code point itself, so the second byte is the
    // value: C2 85 is U+0085.
    if (byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F)
        return std::pair{static_cast<unsigned>(byte(1)), std::size_t{2}};
    if (byte(0) == 0xD8 && byte(1) == 0x9C)
        return std::pair{0x061Cu, std::size_t{2}};
    // All the other characters looked for lie in U+2000 to U+207F, whose encodings begin with E2
    // 80 or E2 81.
    if (byte(0) != 0xE2 || (byte(1) != 0x80 && byte(1) != 0x81))
        return std::nullopt;
    // E2 80 AE gives 0x2000 + 0 + 0x2E = U+202E; E2 81 A6 gives 0x2000 + 0x40 + 0x26 = U+2066.
    const unsigned point = 0x2000u + ((byte(1) & 0x3Fu) << 6) + (byte(2) & 0x3Fu);
    const bool active = point == 0x200E || point == 0x200F || (point >= 0x2028 && point <= 0x202E) ||
                        (point >= 0x2066 && point <= 0x2069);
    return active ? std::optional(std::pair{point, std::size_t{3}}) : std::nullopt;
}

}  // namespace

std::string InertOnATerminal(std::string json) {
    // What ActiveAt finds begins with DEL or a byte past it; most lines are ASCII alone.
    const auto past = [](char c) { return static_cast<unsigned char>(c) >= 0x7F; };
    auto first = std::find_if(json.begin(), json.end(), past);
    if (first == json.end())
        return json;
    std::size_t at = static_cast<std::size_t>(first - json.begin());
    std::string inert(json, 0, at);
    // Room for a few escapes: each takes six bytes in place of one to three.
    inert.reserve(json.size() + 16);
    while (at < json.size()) {
        if (const auto active = ActiveAt(json, at)) {
            // Six characters and the NUL fit, since the code points ActiveAt gives are all below
            // U+10000 and need just four digits.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", active->first);
            inert += escape;
            at += active->second;
            continue;
        }
        // The search starts one byte further on, so the loop moves on even when the byte at `at`
        // is one to keep. It may stop inside a character, which does no harm: no continuation byte
        // (80 to BF) is a first byte that ActiveAt looks for.
        const auto next = std::find_if(json.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                       json.end(), past);
        const std::size_t end = static_cast<std::size_t>(next - json.begin());
        inert.append(json, at, end - at);
        at = end;
    }
    return inert;
}

QJsonObject MessageJson(const ShownMessage& m) {
    // The other party is in `from` for both directions; only the name of the field changes.
    QJsonObject object{{"type", "message"},
                       {"index", m.Index()},
                       {"indexes", Numbers(m.indexes)},
                       {"copies", Numbers(m.copies)},
                       {"status", Text(m.status)},
                       {m.outgoing ? "to" : "from", Text(m.from)},
                       {"time", KnownText(m.time)},
                       {"text", Text(m.text)},
                       {"parts", m.parts},
                       {"missing", Numbers(m.missing)}};
    // A stamp that names no valid time: `time` is null, and here is what came.
    if (!m.rawTime.empty())
        object.insert("time_raw", Text(m.rawTime));
    return object;
}

QJsonObject ReportJson(const ShownReport& r) {
    QJsonObject object{{"type", "report"},
                       {"index", Known(r.index)},
                       {"reference", r.reference},
                       {"recipient", Text(r.recipient)},
                       {"status", Text(r.status)},
                       {"reason", Text(r.reason)},
                       {"tp_status", r.tpStatus},
                       {"discharge_time", KnownText(r.dischargeTime)},
                       {"submit_time", KnownText(r.submitTime)}};
    if (!r.rawDischargeTime.empty())
        object.insert("discharge_time_raw", Text(r.rawDischargeTime));
    // These three fields are left out, not null, when the report matched no sent part.
    if (r.sent) {
        object.insert(
            "sent_time",
            QDateTime::fromSecsSinceEpoch(r.sent->sentAt, QTimeZone::utc()).toString(Qt::ISODate));
        object.insert("part", r.sent->part);
        object.insert("parts", r.sent->parts);
    }
    return object;
}

QJsonObject SendJson(const SendResult& result) {
    QJsonArray references;
    // A part without a reference adds null, so the positions in the array still match the entries
    // of the result.
    for (const auto& reference : result.references) references.append(Known(reference));
    return {{"type", "sent"},          {"to", Text(result.to)},   {"parts", result.parts},
            {"reference", references}, {"report", result.report}, {"sent", result.sent}};
}

QJsonObject ItemsJson(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& items) {
    QJsonObject object;
    // A value that is present but empty stays "", unlike with KnownText. A name given twice keeps
    // the later value.
    for (const auto& [name, value] : items)
        object.insert(QString::fromStdString(name), value ? Text(*value) : QJsonValue());
    return object;
}

QJsonObject SignalJson(int rssi) {
    // TS 27.007 8.5: 0 is -113 dBm or less, 31 is -51 dBm or more, in steps of 2 dBm.
    const bool known = rssi >= 0 && rssi <= 31;
    return {{"signal", rssi}, {"dbm", known ? QJsonValue(-113 + 2 * rssi) : QJsonValue()}};
}

QJsonObject PortJson(const SerialPortDescription& port, std::optional<int> comPort) {
    return {{"device", KnownText(port.device)},
            {"description", KnownText(port.description)},
            {"manufacturer", KnownText(port.manufacturer)},
            {"vendor_id", UsbId(port.vendorId)},
            {"product_id", UsbId(port.productId)},
            {"serial_number", KnownText(port.serialNumber)},
            {"com", comPort ? QJsonValue("COM" + QString::number(*comPort)) : QJsonValue()}};
}

QJsonObject StorageJson(const StorageUse& use, const std::vector<std::string_view>& roles) {
    QJsonArray roleNames;
    for (const auto role : roles) roleNames.append(QString::fromUtf8(role.data(), role.size()));
    return {{"storage", Text(use.name)},
            {"used", use.used},
            {"total", use.total},
            {"full", use.Full()},
            {"roles", roleNames}};
}

std::string JsonLine(const QJsonObject& object) {
    // Compact JSON has no line breaks of its own and those in texts are escaped, so the line feed
    // added here is the only one.
    return InertOnATerminal(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString()) +
           '\n';
}
