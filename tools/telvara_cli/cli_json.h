#pragma once

#include <QJsonObject>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "serial_port_list.h"
#include "shown_message.h"
#include "shown_report.h"

// What telvara --json writes: one JSON object per item, each on a line of its own (JSON Lines),
// built with Qt's JSON classes so that every text is escaped as JSON asks. A value that is not
// known is null. The fields are named in tools/README.md and telvara(1).

// What a send did.
struct SendResult {
    std::string to;
    int parts = 1;
    // The reference of each part that went, in part order; none where the modem gave none.
    std::vector<std::optional<int>> references;
    bool report = false;  // a status report was asked for
    bool sent = false;    // every part went
};

// {"type":"message","index":4,"indexes":[4,7,5],"copies":[],"status":"unread","from":...,
//  "time":"2024-03-09T12:36:21+01:00","text":...,"parts":3,"missing":[]}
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
// {"storage":"SM","used":3,"total":30,"full":false}
QJsonObject StorageJson(const std::string& name, int used, int total);

// The object on one line, ended by a line feed.
std::string JsonLine(const QJsonObject& object);
