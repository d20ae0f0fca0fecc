// The table of counts that the page's browser test checks the page against is the SMS client's
// own count: one table, both counters held to it.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "outgoing_message.h"

namespace {

QJsonArray Cases() {
    QFile file(QStringLiteral(TEXT_COUNTS_FILE));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << TEXT_COUNTS_FILE;
    return QJsonDocument::fromJson(file.readAll()).object().value("cases").toArray();
}

QString TextOf(const QJsonObject& row) {
    QString text;
    for (const QJsonValue& piece : row.value("pieces").toArray())
        text += piece.toArray().at(0).toString().repeated(piece.toArray().at(1).toInt());
    return text;
}

TEST(TextCountTable, IsWhatTheCreateWindowCounts) {
    const QJsonArray cases = Cases();
    ASSERT_FALSE(cases.isEmpty());
    for (const QJsonValue& value : cases) {
        const QJsonObject row = value.toObject();
        const QString text = TextOf(row);
        SCOPED_TRACE(row.value("name").toString().toStdString());
        EXPECT_EQ(TextCount(text), row.value("count").toString());
        EXPECT_EQ(FitsTextChoice(text), row.value("fits").toBool());
    }
}

}  // namespace
