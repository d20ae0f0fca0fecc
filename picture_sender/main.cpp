#include <QApplication>

#include "program_version.h"

#include "main_form.h"

int main(int argc, char** argv) {
    if (PrintedVersion(argc, argv, "brisca-send"))
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BriscaSend"));
    // Matches the menu entry, so a Wayland desktop finds its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.telvara.BriscaSend"));
    BriscaSend::MainForm form;
    form.show();
    return app.exec();
}
