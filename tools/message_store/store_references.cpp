#include "message_store.h"

#include <QSqlQuery>
#include <QVariant>

#include "sms/text_parts.h"
#include "store_sql.h"

using namespace store_sql;

// One statement, so that two gateways on one store never take the same step of one count.
std::optional<int> MessageStore::NextConcatenationReference(const std::string& modem) {
    QSqlQuery query(Database());
    query.prepare(
        "INSERT INTO concatenation_references (modem, last_reference) VALUES (?, ?) "
        "ON CONFLICT (modem) DO UPDATE SET "
        "last_reference = (concatenation_references.last_reference + 1) % 256 "
        "RETURNING last_reference");
    query.addBindValue(Q(modem));
    query.addBindValue(sms::NextConcatenationReference(std::nullopt));
    if (!query.exec() || !query.next()) {
        Fail("cannot count the references of long messages", query);
        return std::nullopt;
    }
    return query.value(0).toInt();
}
