#pragma once

#include <QString>

#include "chosen_port.h"

// What the modem windows say on their status line when the modem goes away and comes back.
inline const QString kModemWentAway =
    QStringLiteral("The modem went away: waiting for it to come back");
inline const QString kNotConnected = QStringLiteral("Not connected");
// `port`: its number for COMn, else the device's path as chosen.
inline QString ConnectedAgainText(const QString& port) {
    return QStringLiteral("Connected to port %1 again").arg(port);
}

// How a status text names a port: "12" for COM12, else the device's path as chosen.
inline QString PortText(const ChosenPort& port) {
    return QString::fromStdString(port.Name());
}
