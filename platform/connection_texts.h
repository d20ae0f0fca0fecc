#pragma once

#include <QString>

// What the modem windows say on their status line when the modem goes away and comes back.
inline const QString kModemWentAway =
    QStringLiteral("The modem went away: waiting for it to come back");
inline const QString kNotConnected = QStringLiteral("Not connected");
inline QString ConnectedAgainText(int port) {
    return QStringLiteral("Connected to port %1 again").arg(port);
}
