// telvara inbox --json and outbox --json over a store of 10,000 rows each, side by side with
// sqlite3 -json over the same table: each a whole run, from the program's start to its end,
// the two taken in turn so that a machine's drift moves both. Needs sqlite3 (Debian: sqlite3).
#include <benchmark/benchmark.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <chrono>
#include <string>
#include <vector>

#include "message_store.h"
#include "process_figures.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 10000;

// A store made by telvara's own code, filled with kRows received and kRows sent messages in
// one transaction.
bool FillStore(const QString& path, std::string& error) {
    if (!MessageStore::Open(*ParseStoreUrl(path.toStdString(), error), error))
        return false;
    bool filled = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "filling");
        database.setDatabaseName(path);
        QSqlQuery query(database);
        const QString rows = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < " + QString::number(kRows) + ") ";
        filled =
            database.open() && database.transaction() &&
            query.exec(rows +
                       "INSERT INTO received (modem, sender, sent_time, text, parts, indexes, "
                       "missing, received_at, message_key) SELECT 'host:/dev/ttyUSB0', "
                       "'+4712345678', '2024-03-09T12:00:00+01:00', 'Message number ' || i || "
                       "' to the gateway, with some text', 1, i % 255, '', "
                       "'2024-03-09T11:00:00.000Z', 'key ' || i FROM n") &&
            query.exec(rows +
                       "INSERT INTO outgoing (recipient, text, state, sent_by, part_references, "
                       "tries, queued_at, claimed_at, finished_at, parts) SELECT '+4712345678', "
                       "'Message number ' || i || ' from the gateway', 'sent', "
                       "'host:/dev/ttyUSB0', i % 256, 1, '2024-03-09T11:00:00.000Z', "
                       "'2024-03-09T11:00:01.000Z', '2024-03-09T11:00:02.000Z', 1 FROM n") &&
            database.commit();
        if (!filled)
            error = query.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase("filling");
    return filled;
}

double Seconds(const std::vector<std::string>& args, bool& ran) {
    const auto start = Clock::now();
    ran = RunQuietly(args) == 0 && ran;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The list named by the argument (inbox or outbox) and the table it shows.
void BM_ListJson(benchmark::State& state, const std::string& list, const std::string& table) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/store.sqlite";
    std::string error;
    if (!FillStore(path, error))
        return state.SkipWithError(error.c_str());
    const std::vector<std::string> telvara{TelvaraProgram().toStdString(), "--store",
                                           path.toStdString(), list, "--json"};
    const std::vector<std::string> sqlite{"/usr/bin/sqlite3", "-json", path.toStdString(),
                                          "SELECT * FROM " + table};
    double ours = 0, theirs = 0;
    bool ran = true;
    for (auto _ : state) {
        const double one = Seconds(telvara, ran);
        state.SetIterationTime(one);
        ours += one;
        theirs += Seconds(sqlite, ran);
    }
    if (!ran)
        return state.SkipWithError("a run failed (is sqlite3 installed?)");
    const double runs = static_cast<double>(state.iterations());
    state.counters["sqlite3_ms"] = 1000 * theirs / runs;
    state.counters["of_sqlite3"] = ours / theirs;
}
BENCHMARK_CAPTURE(BM_ListJson, inbox, "inbox", "received")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
BENCHMARK_CAPTURE(BM_ListJson, outbox, "outbox", "outgoing")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

}  // namespace
