// Telvara Demo Application: an SMS client for a GSM modem on a serial port.
#include <QApplication>

#include "main_form.h"
#include "warnings.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(kApplicationTitle);
    MainForm form;
    form.show();
    return QApplication::exec();
}
