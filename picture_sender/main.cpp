#include <QApplication>

#include "main_form.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BriscaSend"));
    BriscaSend::MainForm form;
    form.show();
    return app.exec();
}
