#pragma once

#include <QJsonObject>

#include "message_store.h"

// The store's records as JSON, one form for every face that shows them: outbox and inbox
// --json, the HTTP API and the data of the events that webhooks tell.

QJsonObject OutgoingJson(const OutgoingRecord& message);
QJsonObject ReceivedJson(const StoredReceived& row);
QJsonObject ReportJson(const StoredReport& report);
