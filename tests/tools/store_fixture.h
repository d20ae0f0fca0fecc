#pragma once

// A store of its own for each test: an SQLite file in a temporary folder, or a new database
// on one throwaway PostgreSQL cluster; the parameter says which.

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "message_store.h"
#include "postgres_cluster.h"

inline PostgresCluster& TestCluster() {
    static PostgresCluster cluster;
    return cluster;
}

class StoreFixture : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) {
            ASSERT_TRUE(TestCluster().Started()) << TestCluster().Error();
            static int count = 0;
            url = TestCluster().NewDatabase("store_test_" + std::to_string(++count));
            ASSERT_FALSE(url.empty()) << TestCluster().Error();
        } else {
            url = dir.path().toStdString() + "/state/telvara/messages.sqlite";
        }
        if (OpenFirst()) {
            ASSERT_TRUE(store = Open()) << error;
        }
    }
    // False: the test makes the store itself before it is opened.
    virtual bool OpenFirst() const { return true; }
    std::unique_ptr<MessageStore> Open() {
        const auto location = ParseStoreUrl(url, error);
        return location ? MessageStore::Open(*location, error) : nullptr;
    }
    // Statements run on a connection of their own, beside the store's.
    bool Execute(const std::vector<std::string>& statements) {
        const auto location = ParseStoreUrl(url, error);
        bool ok = true;
        {
            QSqlDatabase database =
                QSqlDatabase::addDatabase(location->postgres ? "QPSQL" : "QSQLITE", "beside");
            if (location->postgres) {
                database.setHostName(QString::fromStdString(location->host));
                database.setUserName("postgres");
                database.setDatabaseName(QString::fromStdString(location->database));
            } else {
                database.setDatabaseName(QString::fromStdString(location->sqlitePath));
            }
            ok = database.open();
            for (const auto& statement : statements) {
                QSqlQuery query(database);
                if (ok && !query.exec(QString::fromStdString(statement))) {
                    ADD_FAILURE() << statement << ": " << query.lastError().text().toStdString();
                    ok = false;
                }
            }
            database.close();
        }
        QSqlDatabase::removeDatabase("beside");
        return ok;
    }

    QTemporaryDir dir;
    std::string url;
    std::string error;
    std::unique_ptr<MessageStore> store;
};
