#pragma once

#include <QString>

#include "qt_event_pump.h"
#include "telvara.h"

// A handler that runs nested inside a wait for the modem: the outer command can only finish
// after this handler returns, so the handler must not start one of its own.
inline bool ModemInUse(const Telvara& modem) {
    return modem.Busy() || ProgramEventPump().InWait();
}

// What a click that gave up for that reason tells the user.
inline const QString kWaitingForModem =
    QStringLiteral("Waiting for the modem: try again when it has answered");
