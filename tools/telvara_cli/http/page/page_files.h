#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

// The gateway's page, built into the program as Qt resources: `/` is the page, `/page/NAME`
// its scripts, style and icon. Every answer carries a Content-Security-Policy that lets the
// page run only its own scripts and styles and speak only to its own origin.

struct PageAnswer {
    int status = 200;
    QByteArray type;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
};

// A file of the page by name ("index.html", "main.js") with its headers; 404 for any other.
PageAnswer PageFileAnswer(const QString& name);

// The name of the file at a path of the page (`/` or `/page/NAME`); empty for any other path.
QString PageFileAt(const QString& path);
