#include "cli_json.h"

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
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return QString(utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))));
}

// An empty text is a value not known.
QJsonValue KnownText(const std::string& text) {
    return text.empty() ? QJsonValue() : Text(text);
}

template <typename T>
QJsonValue Known(const std::optional<T>& value) {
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
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04x", *id);
    return QString(hex);
}

}  // namespace

QJsonObject MessageJson(const ShownMessage& m) {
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
    for (const auto& reference : result.references) references.append(Known(reference));
    return {{"type", "sent"},          {"to", Text(result.to)},   {"parts", result.parts},
            {"reference", references}, {"report", result.report}, {"sent", result.sent}};
}

QJsonObject ItemsJson(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& items) {
    QJsonObject object;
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
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + '\n';
}
