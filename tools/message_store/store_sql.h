#pragma once

// What the store's files share: conversions between the records and Qt SQL's values, and the
// transaction that each call runs in.

#include <string>

#include <QDateTime>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "message_store.h"

namespace store_sql {

inline QString Now() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

inline std::string S(const QVariant& value) {
    return value.toString().toStdString();
}

inline QVariant NullWhenEmpty(const std::string& text) {
    return text.empty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(Q(text));
}

// The row a query stands on, column by column (from 0): Qt's, or SQLite's own for the long
// listings (store_sqlite_rows.h). A NULL is an empty text and the number 0.
class RowValues {
public:
    virtual ~RowValues() = default;
    virtual std::string Text(int column) const = 0;
    virtual long long Number(int column) const = 0;
    virtual bool IsNull(int column) const = 0;
};

class QueryRow final : public RowValues {
public:
    explicit QueryRow(const QSqlQuery& query) : query_(query) {}
    std::string Text(int column) const override { return S(query_.value(column)); }
    long long Number(int column) const override { return query_.value(column).toLongLong(); }
    bool IsNull(int column) const override { return query_.value(column).isNull(); }

private:
    const QSqlQuery& query_;
};

// The columns of an outgoing row in the order OutgoingOf reads them.
extern const char* const kOutgoingColumns;
OutgoingRecord OutgoingOf(const RowValues& row);
inline OutgoingRecord OutgoingOf(const QSqlQuery& query) {
    return OutgoingOf(QueryRow(query));
}
extern const char* const kReceivedColumns;
StoredReceived ReceivedOf(const RowValues& row);
inline StoredReceived ReceivedOf(const QSqlQuery& query) {
    return ReceivedOf(QueryRow(query));
}
extern const char* const kReportColumns;
StoredReport ReportOf(const QSqlQuery& query);

}  // namespace store_sql

// BEGIN (IMMEDIATE in SQLite: the write lock from the start, so that two processes never wait
// on each other), and ROLLBACK unless committed. Within a batch (BeginBatch) a savepoint instead,
// so that a call that fails takes back its own changes alone.
class MessageStore::Transaction {
public:
    explicit Transaction(MessageStore& store)
        : store_(store), query_(store.Database()), nested_(store.batch_) {
        began_ = query_.exec(nested_                  ? "SAVEPOINT one_call"
                             : store.location_.postgres ? "BEGIN"
                                                        : "BEGIN IMMEDIATE");
        if (!began_)
            store.Fail("cannot begin a transaction", query_);
    }
    ~Transaction() {
        if (!began_ || done_)
            return;
        QSqlQuery(store_.Database()).exec(nested_ ? "ROLLBACK TO SAVEPOINT one_call" : "ROLLBACK");
        if (nested_)
            QSqlQuery(store_.Database()).exec("RELEASE SAVEPOINT one_call");
    }
    bool Began() const { return began_; }
    bool Commit() {
        done_ = true;
        QSqlQuery commit(store_.Database());
        return commit.exec(nested_ ? "RELEASE SAVEPOINT one_call" : "COMMIT") ||
               store_.Fail("cannot commit", commit);
    }

private:
    MessageStore& store_;
    QSqlQuery query_;
    bool nested_ = false;
    bool began_ = false;
    bool done_ = false;
};
