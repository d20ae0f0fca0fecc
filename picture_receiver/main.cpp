#include <QApplication>

#include "main_form.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BriscaReceive"));
    // Matches the menu entry, so a Wayland desktop finds its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.telvara.BriscaReceive"));
    BriscaReceive::MainForm form;
    form.show();
    return app.exec();
}
