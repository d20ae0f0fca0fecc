// The store when it does not take writes: a file that cannot grow, as on a full disk. What
// telvara says was kept is kept; what it could not keep is said, with exit status 1.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <csignal>

#include "serve_runs.h"

namespace {

using namespace serve_test;

// In the child: no file grows past a few KB, and a write past that fails (EFBIG) instead of
// ending the process.
void FilesCannotGrow() {
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
}

class StoreFaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        store = dir.path() + "/store.sqlite";
        ASSERT_EQ(Telvara({"--store", store, "send", "--queue", "5551230002", "first"}).status, 0);
        // Held open here, the store keeps its WAL index at its full size: what fails in the
        // child is the write of the transaction itself.
        auto database = QSqlDatabase::addDatabase("QSQLITE", "held");
        database.setDatabaseName(store);
        ASSERT_TRUE(database.open());
        ASSERT_TRUE(QSqlQuery(database).exec("SELECT count(*) FROM outgoing"));
    }
    void TearDown() override { QSqlDatabase::removeDatabase("held"); }

    int Rows() const {
        QSqlQuery query(QSqlDatabase::database("held"));
        return query.exec("SELECT count(*) FROM outgoing") && query.next() ? query.value(0).toInt()
                                                                          : -1;
    }

    QTemporaryDir dir;
    QString store;
};

TEST_F(StoreFaults, AQueuedMessageTheStoreCouldNotCommitIsAnErrorNotAnId) {
    for (int i = 0; i < 3; ++i) {
        const Ran queued = Telvara({"--store", store, "send", "--queue", "5551230002", "lost?"},
                                   FilesCannotGrow);
        EXPECT_EQ(queued.status, 1) << queued.out;
        EXPECT_EQ(queued.out, "");
        EXPECT_NE(queued.err.find("cannot commit"), std::string::npos) << queued.err;
    }
    EXPECT_EQ(Rows(), 1);
    // Once the store takes writes again, queueing works and the id is the next one.
    const Ran again = Telvara({"--store", store, "send", "--queue", "5551230002", "kept"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(Rows(), 2);
}

}  // namespace
