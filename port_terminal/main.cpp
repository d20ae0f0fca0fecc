#include <QApplication>

#include "program_version.h"

#include "form1.h"

int main(int argc, char** argv) {
    if (PrintedVersion(argc, argv, "sertalk"))
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sertalk"));
    // Matches the menu entry, so a Wayland desktop finds its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.telvara.Sertalk"));
    Form1 form;
    form.show();
    return app.exec();
}
