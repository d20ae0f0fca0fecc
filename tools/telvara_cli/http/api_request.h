#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>
#include <QUrlQuery>

#include "http_exchange.h"

// What the routes share in reading a request.

// The body as a JSON object; none, with the answer to give (400 saying where), when it is not.
std::optional<QJsonObject> JsonBody(const QByteArray& body, HttpAnswer& refusal);

// A whole number parameter from `least` to `most`, `fallback` when absent; none, with the
// refusal (400), when it is not one.
std::optional<long long> NumberParameter(const QUrlQuery& query, const QString& name,
                                         long long fallback, long long least, long long most,
                                         HttpAnswer& refusal);

// An id from the path: none when it is not one (the thing is then not found).
std::optional<long long> PathId(const QString& text);

// {"<name>": [...], "next_after": the last id or null}: a page of rows by id.
HttpAnswer Page(const QString& name, const QJsonArray& rows, long long lastId);
