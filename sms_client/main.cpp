// Telvara Demo Application: an SMS client for a GSM modem on a serial port.
//
//   telvara-demo                       the program
//   telvara-demo --screenshots DIR     pictures of its windows, connected on COM1
#include <QApplication>

#include "program_version.h"

#include "main_form.h"
#include "screenshots.h"
#include "warnings.h"

int main(int argc, char** argv) {
    if (PrintedVersion(argc, argv, "telvara-demo"))
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(kApplicationTitle);
    // Matches the menu entry, so a Wayland desktop finds its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.telvara.TelvaraDemo"));
    const QStringList args = QApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--screenshots"))
        return SaveScreenshots(args[2]);
    MainForm form;
    form.show();
    return QApplication::exec();
}
