#include "gateway_name.h"

#include <unistd.h>

#include "com_port_name.h"
// (Qt after the driver's headers)
#include <QFileInfo>

std::string GatewayModemName(int port) {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    // The link as it is named, not what it points to: a modem that comes back may get another
    // device node behind the same name.
    const QString device = QFileInfo(QString::fromStdString(ComPortDevice(port))).absoluteFilePath();
    return std::string(host) + ":" + device.toStdString();
}
