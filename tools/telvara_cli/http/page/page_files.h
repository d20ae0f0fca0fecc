#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QHttpServer;
class QHttpServerResponse;

// The gateway's page, built into the program as Qt resources: `/` is the page, `/page/NAME`
// its scripts, style and icon. Every answer carries a Content-Security-Policy that lets the
// page run only its own scripts and styles and speak only to its own origin.

struct PageFile {
    QByteArray body;
    QByteArray contentType;
};

// A file of the page by name ("index.html", "main.js"); none for any other name.
std::optional<PageFile> PageFileNamed(const QString& name);

// The file with its headers, or 404.
QHttpServerResponse PageResponse(const QString& name);

// GET / and GET /page/NAME on `server`.
void AddPageRoutes(QHttpServer& server);

// The headers of the page's answers.
extern const QByteArray kPageSecurityPolicy;
