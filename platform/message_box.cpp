/*
 * Shows a request through the installed handler, or through a modal QMessageBox when none is
 * installed, and drops it when the program's event pump is quitting.
 */
#include "message_box.h"

#include <QApplication>
#include <QMessageBox>

#include "qt_event_pump.h"

namespace {

// The handler is built at the first call, so it can be set even while other static objects are
// still being constructed.
MessageBoxHandler& InstalledHandler() {
    static MessageBoxHandler handler;
    return handler;
}

void ShowQtMessageBox(const MessageBoxRequest& request) {
    QMessageBox box(
        request.icon == MessageBoxIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
        request.title.isEmpty() ? QApplication::applicationName() : request.title, request.text,
        QMessageBox::Ok, request.parent);
    box.exec();
}

}  // namespace

void ShowMessageBox(const MessageBoxRequest& request) {
    if (ProgramEventPump().Quitting())
        return;
    if (InstalledHandler())
        InstalledHandler()(request);
    else
        ShowQtMessageBox(request);
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    InstalledHandler() = std::move(handler);
}
