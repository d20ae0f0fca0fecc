/*
 * Turns the parts of a request into checked values, and rows into a page answer. JsonBody and
 * NumberParameter fill `refusal` only when they return none, and the caller then has to send it;
 * PathId leaves the choice of answer to its caller.
 */
#include "api_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

std::optional<QJsonObject> JsonBody(const QByteArray& body, HttpAnswer& refusal) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        refusal = ErrorAnswer(400, "bad_json",
                              "the body is not JSON: " + error.errorString() + " at byte " +
                                  QString::number(error.offset));
        return std::nullopt;
    }
    // A body such as [1] parses without error but is an array, so it is refused here.
    if (!document.isObject()) {
        refusal = ErrorAnswer(400, "bad_json", "the body is not a JSON object");
        return std::nullopt;
    }
    return document.object();
}

std::optional<long long> NumberParameter(const QUrlQuery& query, const QString& name,
                                         long long fallback, long long least, long long most,
                                         HttpAnswer& refusal) {
    // Only a missing parameter takes the fallback. An empty one, as in "limit=", fails the
    // conversion and is refused.
    if (!query.hasQueryItem(name))
        return fallback;
    bool ok = false;
    const long long value = query.queryItemValue(name).toLongLong(&ok);
    if (ok && value >= least && value <= most)
        return value;
    refusal = ErrorAnswer(400, "bad_parameter",
                          name + " must be a whole number from " + QString::number(least) +
                              " to " + QString::number(most));
    return std::nullopt;
}

std::optional<long long> PathId(const QString& text) {
    bool ok = false;
    const long long id = text.toLongLong(&ok);
    // "12" gives 12; "0", "-3" and "12x" give none.
    return ok && id > 0 ? std::optional<long long>(id) : std::nullopt;
}

HttpAnswer Page(const QString& name, const QJsonArray& rows, long long lastId) {
    // A lastId of 0 stands for a page without rows.
    return JsonAnswer(200, {{name, rows},
                            {"next_after", lastId > 0 ? QJsonValue(static_cast<qint64>(lastId))
                                                      : QJsonValue()}});
}
