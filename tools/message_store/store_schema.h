#pragma once

#include <string>

class QSqlDatabase;

// The store's schema, written down in tools/README.md. Its version is kept in the store
// (telvara_store.version); each version's steps run once, in order, in one transaction.
inline constexpr int kStoreSchemaVersion = 11;

// Creates the tables or brings them up to this version. False, with the reason, on an error
// or for a store made by a newer telvara.
bool PrepareSchema(QSqlDatabase& database, bool postgres, std::string& error);
