/*
 * Reads a query's rows through SQLite's C functions on the connection that Qt's driver opened.
 * Prepare takes the functions from the loaded library, checks that the connection is SQLite's, and
 * hands back an object that owns the prepared statement. Next must return true before a column is
 * read, and the column methods then read the row it stands on.
 */
#include "store_sqlite_rows.h"

#include <dlfcn.h>
#include <sqlite3.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

// SQLite's functions from the library that Qt's driver loaded, so that the handle it gives is
// used by the code that made it; a process without it loaded reads through Qt.
struct SqliteRows::Library {
    // Stands for the whole table: Loaded() gives the table out only when this is set, and one
    // function not found leaves all of them null.
    decltype(&sqlite3_prepare_v2) prepare = nullptr;
    decltype(&sqlite3_bind_int64) bind = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_column_text) text = nullptr;
    decltype(&sqlite3_column_bytes) bytes = nullptr;
    decltype(&sqlite3_column_int64) number = nullptr;
    decltype(&sqlite3_column_type) type = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_errmsg) message = nullptr;

    static const Library* Loaded() {
        // Looked up once, at the first call, and the answer is kept for the life of the process.
        // RTLD_NOLOAD finds the library only if it is already loaded, so this never brings in a
        // copy of its own.
        static const Library library = [] {
            Library found;
            void* handle = dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
            if (!handle)
                return found;
            const auto take = [&](auto& function, const char* name) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                    dlsym(handle, name));
                return function != nullptr;
            };
            const bool all = take(found.prepare, "sqlite3_prepare_v2") &&
                             take(found.bind, "sqlite3_bind_int64") &&
                             take(found.step, "sqlite3_step") &&
                             take(found.text, "sqlite3_column_text") &&
                             take(found.bytes, "sqlite3_column_bytes") &&
                             take(found.number, "sqlite3_column_int64") &&
                             take(found.type, "sqlite3_column_type") &&
                             take(found.finalize, "sqlite3_finalize") &&
                             take(found.message, "sqlite3_errmsg");
            // The handle stays: the library is Qt's driver's, loaded for the process's life.
            dlclose(handle);
            return all ? found : Library{};
        }();
        return library.prepare ? &library : nullptr;
    }
};

std::unique_ptr<SqliteRows> SqliteRows::Prepare(const QSqlDatabase& database,
                                                const std::string& sql,
                                                const std::vector<long long>& values,
                                                std::string& error) {
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    const Library* library = Library::Loaded();
    // The type's name is checked before the cast below, which would take another driver's handle
    // for a SQLite pointer. `error` is left alone here: such a connection is no failure, only one
    // to read through Qt.
    if (!library || !handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    sqlite3_stmt* statement = nullptr;
    if (!connection ||
        library->prepare(connection, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        if (connection)
            error = library->message(connection);
        return nullptr;
    }
    // From here the rows own the statement, so a return after a failed bind finalizes it. The
    // message is taken before that, while it still tells of the bind.
    std::unique_ptr<SqliteRows> rows(new SqliteRows(*library, connection, statement));
    // SQLite counts parameters from 1: values[0] goes to parameter 1.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (library->bind(statement, static_cast<int>(i + 1), values[i]) != SQLITE_OK) {
            error = library->message(connection);
            return nullptr;
        }
    return rows;
}

SqliteRows::SqliteRows(const Library& library, sqlite3* connection, sqlite3_stmt* statement)
    : library_(library), connection_(connection), statement_(statement) {}

// The rows must go before the connection is closed, since SQLite does not fully close one that has
// statements left.
SqliteRows::~SqliteRows() {
    library_.finalize(statement_);
}

bool SqliteRows::Next() {
    const int result = library_.step(statement_);
    if (result == SQLITE_ROW)
        return true;
    // At the plain end error_ stays empty, which is how a caller tells it from a failure.
    if (result != SQLITE_DONE)
        error_ = library_.message(connection_);
    return false;
}

std::string SqliteRows::Text(int column) const {
    const auto* text = library_.text(statement_, column);
    // the length after the text: sqlite3_column_bytes may convert it first
    const int bytes = library_.bytes(statement_, column);
    // The bytes are SQLite's and last only until the next step or conversion, so they are copied.
    // Taking the length keeps a text with a zero byte in it whole; a NULL column gives a null
    // pointer, and so an empty text.
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes))
                : std::string();
}

long long SqliteRows::Number(int column) const {
    return library_.number(statement_, column);
}

// Tells a NULL from a stored empty text or 0, which Text and Number give alike.
bool SqliteRows::IsNull(int column) const {
    return library_.type(statement_, column) == SQLITE_NULL;
}
