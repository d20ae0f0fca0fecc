/*
 * Drives the real main window through connecting, creating, viewing and exiting, and saves a
 * picture of each window on the way. The clicks are direct calls of the handlers, and
 * ShowModalForm is replaced so that a dialog is saved instead of waiting for a user. Message boxes
 * and failed saves add to one failure count, which decides the exit code.
 */
#include "screenshots.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTextStream>
#include <QTreeWidget>

#include "create_message_form.h"
#include "limited_text_box.h"
#include "main_form.h"
#include "message_box.h"

namespace {

bool Save(QWidget& window, const QString& path) {
    window.show();
    // Lets the pending show and layout events run before the window is grabbed.
    QApplication::processEvents();
    const bool saved = window.grab().save(path, "PNG");
    QTextStream(stderr) << (saved ? "saved " : "could not save ") << path << Qt::endl;
    return saved;
}

// A message being written, so the window shows what it is for.
void FillIn(QDialog& window) {
    // Other windows pass through unchanged, so the View window keeps what its handler filled in.
    if (auto* create = dynamic_cast<CreateMessageForm*>(&window)) {
        create->uxToValue->setText(QStringLiteral("555-123-0002"));
        create->uxSMS->setPlainText(QString::fromUtf8("Running late 🚆 see you at eight."));
    }
}

}  // namespace

int SaveScreenshots(const QString& folder) {
    int failures = 0;
    // A box would wait for a click nobody gives; say what it said instead.
    SetMessageBoxHandler([&failures](const MessageBoxRequest& box) {
        QTextStream(stderr) << "message box: " << box.text << Qt::endl;
        ++failures;
    });
    QDir().mkpath(folder);
    MainForm form;
    form.show();
    form.uxConnectButton_Click();
    // uxViewButton_Click returns without opening anything when no row is selected.
    if (form.uxMessageList->topLevelItemCount() > 0)
        form.uxMessageList->topLevelItem(0)->setSelected(true);
    failures += !Save(form, folder + QStringLiteral("/main-window.png"));
    // The lambda below holds this by reference, so it must name the coming picture before each
    // click.
    const char* next = "create-message.png";
    form.ShowModalForm = [&](QDialog& window) {
        FillIn(window);
        failures += !Save(window, folder + QLatin1Char('/') + QLatin1String(next));
    };
    form.uxCreateButton_Click();
    next = "view-message.png";
    form.uxViewButton_Click();
    form.uxFileExitMenuItem_Click();
    return failures == 0 ? 0 : 1;
}
