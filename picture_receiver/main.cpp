#include <QApplication>

#include "main_form.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BriscaReceive"));
    BriscaReceive::MainForm form;
    form.show();
    return app.exec();
}
