#pragma once

#include <QJsonObject>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "message_storage.h"
#include "send_result.h"
#include "serial_port_list.h"
#include "shown_message.h"
#include "shown_report.h"

// What telvara --json writes: one JSON object per item, each on a line of its own (JSON Lines),
// built with Qt's JSON classes so that every text is escaped as JSON asks. A value that is not
// known is null. The fields are named in tools/README.md and telvara(1).

// {"type":"message","index":4,"indexes":[4,7,5],"copies":[],"status":"unread","from":...,
//  "time":"2024-03-09T12:36:21+01:00","text":...,"parts":3,"missing":[]}; "to" for "from"
// for a message stored to be sent.
QJsonObject MessageJson(const ShownMessage& message);
// {"type":"report","index":null,"reference":17,"recipient":...,"status":"delivered",
//  "reason":...,"tp_status":0,"discharge_time":...,"submit_time":...}, and, when it matched a
// part that telvara sent, "sent_time" (in UTC), "part" and "parts".
QJsonObject ReportJson(const ShownReport& report);
// {"type":"sent","to":...,"parts":2,"reference":[17,18],"report":true,"sent":true}
QJsonObject SendJson(const SendResult& result);
// {"manufacturer":...,...}: the values in the order given, null where none is known.
QJsonObject ItemsJson(const std::vector<std::pair<std::string, std::optional<std::string>>>& items);
// {"signal":21,"dbm":-71}; dbm null for 99, not known.
QJsonObject SignalJson(int rssi);
// {"device":...,"description":...,"manufacturer":...,"vendor_id":"067b","product_id":"2303",
//  "serial_number":...,"com":"COM4"}
QJsonObject PortJson(const SerialPortDescription& port, std::optional<int> comPort);
// {"storage":"SM","used":3,"total":30,"full":false,"roles":["read","receive"]}
QJsonObject StorageJson(const StorageUse& use, const std::vector<std::string_view>& roles);

// The object on one line, ended by a line feed.
std::string JsonLine(const QJsonObject& object);
// JSON with DEL, the C1 controls and the characters that turn text around (U+202E and its
// kin) written as \u escapes: the same text to a JSON reader, inert on a terminal.
std::string InertOnATerminal(std::string json);
