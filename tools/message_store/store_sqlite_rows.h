#pragma once

// The rows of a long listing read from SQLite itself, on the connection that Qt's driver has
// open: each text taken as the UTF-8 it is stored in, where Qt's way converts it to UTF-16
// and back for every column of every row. Only when the process has the SQLite library that
// Qt's driver uses loaded; none otherwise, and the caller reads through Qt.

#include <memory>
#include <string>
#include <vector>

#include "store_sql.h"

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

class SqliteRows final : public store_sql::RowValues {
public:
    // `sql` with the numbers `values` bound in order; none when the connection is not SQLite's
    // or the statement does not prepare (`error` then says why, when SQLite said).
    static std::unique_ptr<SqliteRows> Prepare(const QSqlDatabase& database,
                                               const std::string& sql,
                                               const std::vector<long long>& values,
                                               std::string& error);
    ~SqliteRows() override;
    SqliteRows(const SqliteRows&) = delete;
    SqliteRows& operator=(const SqliteRows&) = delete;

    // On to the next row: false at the end, or on an error (Error() then says it).
    bool Next();
    const std::string& Error() const { return error_; }

    std::string Text(int column) const override;
    long long Number(int column) const override;
    bool IsNull(int column) const override;

private:
    struct Library;
    SqliteRows(const Library& library, sqlite3* connection, sqlite3_stmt* statement);

    const Library& library_;
    sqlite3* connection_;
    sqlite3_stmt* statement_;
    std::string error_;
};
