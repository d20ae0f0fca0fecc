/*
 * Renders a stored event as one compact JSON object; its data text is parsed and nested, becoming
 * {} when it holds no JSON object.
 */
#include "event_body.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray EventBody(const StoredEvent& event) {
    const QJsonObject body{
        {"id", static_cast<qint64>(event.id)},
        {"type", QString::fromStdString(event.type)},
        {"created_at", QString::fromStdString(event.createdAt)},
        {"data", QJsonDocument::fromJson(QByteArray::fromStdString(event.data)).object()}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}
