#pragma once

#include <optional>
#include <string>

// Where the gateway's store is: an SQLite file, or a PostgreSQL database named by a libpq
// connection URI (postgresql://user:password@host:port/dbname?param=value).
struct StoreLocation {
    bool postgres = false;
    std::string sqlitePath;  // SQLite
    // PostgreSQL; empty or -1: libpq's default
    std::string host;  // a host name, or the folder of a Unix socket
    int port = -1;
    std::string user;
    std::string password;
    std::string database;
    std::string options;  // the URI's other parameters, "key=value;key=value"

    // For messages: the file, or the URI without its password.
    std::string Shown() const;
};

// --store URL, else $TELVARA_STORE, else the default file.
std::string ChosenStoreUrl(const std::string& given);
// $XDG_STATE_HOME/telvara/messages.sqlite (~/.local/state without it).
std::string DefaultStorePath();
// A postgresql:// or postgres:// URI, a sqlite:// URL or a plain file path; empty: the default.
std::optional<StoreLocation> ParseStoreUrl(const std::string& url, std::string& error);
