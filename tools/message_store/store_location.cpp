/*
 * Turns the text that names a store into a StoreLocation: a SQLite file or a PostgreSQL server.
 * ChosenStoreUrl picks the text, the given one before TELVARA_STORE, and ParseStoreUrl reads it,
 * with an empty text meaning the default file. A PostgreSQL URI is taken apart and its parameters
 * checked against a fixed list, so what cannot be passed on is refused with a reason in error.
 */
#include "store_location.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include <QUrl>
#include <QUrlQuery>

namespace {

// A relative XDG_STATE_HOME is passed over, since the store's place would then depend on the
// working directory.
std::string StateHome() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/')
        return state;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/state";
}

// The libpq keywords a store URI may name besides host, port, user, password and dbname; any
// other is refused, so that a URI cannot carry what connects elsewhere than it says.
const std::set<QString> kOptionKeywords{
    "connect_timeout", "sslmode",  "sslrootcert",    "sslcert",
    "sslkey",          "sslcrl",   "application_name", "target_session_attrs",
    "keepalives",      "keepalives_idle", "keepalives_interval", "keepalives_count"};

// A value that stays one value in the connection string Qt makes of the options: printable
// ASCII without blanks, quotes, ;, = or \ (a tab or line break is a blank too).
bool PlainValue(const QString& value) {
    // An empty value passes, as there is no character to refuse.
    return std::all_of(value.begin(), value.end(), [](QChar c) {
        return c.unicode() > 0x20 && c.unicode() < 0x7F && c != '\'' && c != '"' && c != ';' &&
               c != '=' && c != '\\';
    });
}

std::optional<int> PortOf(const QString& value) {
    bool ok = false;
    const int port = value.toInt(&ok);
    // toInt takes a leading plus, so "+5432" is refused separately; 0 and 65536 fall outside the
    // range.
    if (!ok || port < 1 || port > 65535 || value.startsWith('+'))
        return std::nullopt;
    return port;
}

bool IsPostgresUrl(const std::string& url) {
    return url.starts_with("postgresql://") || url.starts_with("postgres://");
}

std::optional<StoreLocation> ParsePostgres(const std::string& url, std::string& error) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid()) {
        error = "the store URI is not a connection URI: " + parsed.errorString().toStdString();
        return std::nullopt;
    }
    StoreLocation location;
    location.postgres = true;
    location.host = parsed.host(QUrl::FullyDecoded).toStdString();
    // -1 stands for a URI without a port, and Shown then prints none.
    location.port = parsed.port(-1);
    location.user = parsed.userName(QUrl::FullyDecoded).toStdString();
    location.password = parsed.password(QUrl::FullyDecoded).toStdString();
    // Drops the slash that starts the path: /messages names the database messages.
    location.database = parsed.path(QUrl::FullyDecoded).mid(1).toStdString();
    std::string options;
    for (const auto& [key, value] : QUrlQuery(parsed).queryItems(QUrl::FullyDecoded)) {
        const bool known = key == "host" || key == "port" || key == "user" || key == "password" ||
                           key == "dbname" || kOptionKeywords.contains(key);
        if (!known) {
            // The key was decoded, so it is encoded again to keep blanks and control characters
            // out of the message.
            error = "the store URI names a parameter that telvara does not pass on: " +
                    QUrl::toPercentEncoding(key).toStdString();
            return std::nullopt;
        }
        // a value with a blank or a quote would change the connection string
        if (kOptionKeywords.contains(key) && !PlainValue(value)) {
            error = "the store URI's parameter " + key.toStdString() +
                    " has a blank, a control, a quote, ;, = or \\ in its value";
            return std::nullopt;
        }
        if (key == "host")
            location.host = value.toStdString();
        else if (key == "port") {
            const auto port = PortOf(value);
            if (!port) {
                error = "the store URI's port is not a number from 1 to 65535";
                return std::nullopt;
            }
            location.port = *port;
        }
        else if (key == "user")
            location.user = value.toStdString();
        else if (key == "password")
            location.password = value.toStdString();
        else if (key == "dbname")
            location.database = value.toStdString();
        else
            options += (options.empty() ? "" : ";") + key.toStdString() + "=" + value.toStdString();
    }
    // libpq waits for a connection without end unless told
    if (options.find("connect_timeout=") == std::string::npos)
        options += std::string(options.empty() ? "" : ";") + "connect_timeout=10";
    // A URI with only sslmode=require ends with the options sslmode=require;connect_timeout=10.
    location.options = options;
    return location;
}

}  // namespace

std::string StoreLocation::Shown() const {
    if (!postgres)
        return sqlitePath;
    std::string shown = "postgresql://";
    if (!user.empty())
        shown += user + "@";
    shown += host.starts_with('/') ? "" : host;
    if (port > 0)
        shown += ":" + std::to_string(port);
    shown += "/" + database;
    if (host.starts_with('/'))
        shown += "?host=" + host;
    return shown;
}

std::string ChosenStoreUrl(const std::string& given) {
    if (!given.empty())
        return given;
    const char* environment = std::getenv("TELVARA_STORE");
    return environment ? environment : "";
}

std::string DefaultStorePath() {
    return StateHome() + "/telvara/messages.sqlite";
}

std::optional<StoreLocation> ParseStoreUrl(const std::string& url, std::string& error) {
    if (IsPostgresUrl(url))
        return ParsePostgres(url, error);
    StoreLocation location;
    location.sqlitePath = url.empty() ? DefaultStorePath()
                          : url.starts_with("sqlite://") ? url.substr(9)
                                                         : url;
    const bool otherScheme = url.find("://") != std::string::npos && !url.starts_with("sqlite://");
    if (location.sqlitePath.empty() || otherScheme) {
        error = "the store is neither a file nor a postgresql:// URI: " + url;
        return std::nullopt;
    }
    return location;
}
