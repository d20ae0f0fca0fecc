/*
 * Builds the fixed-size window that shows one stored message: sender, destination, its text and,
 * below that, its hex digits. The constructor only lays out empty fields;
 * MainForm::uxViewButton_Click fills them before the window opens, and the window itself never
 * talks to the modem.
 */
#include "view_message_form.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "place_control.h"

ViewMessageForm::ViewMessageForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("View Message"));
    UseFormFont(this);
    // A fixed single border with a minimise box and no maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // In twips, as are the boxes below: at 15 to a pixel this is 409 by 264 pixels.
    setFixedSize(TwipsSize(6135, 3960));
    uxFromLabel = PlaceControl<QLabel>(this, "uxFromLabel", {120, 120, 1095, 255}, tr("From:"));
    uxFromValue = PlaceControl<QLabel>(this, "uxFromValue", {1320, 120, 1335, 255});
    uxToLabel = PlaceControl<QLabel>(this, "uxToLabel", {120, 480, 1095, 255}, tr("To:"));
    uxToValue = PlaceControl<QLabel>(this, "uxToValue", {1320, 480, 1335, 255});
    // The upper box takes the readable text, the lower one the hex digits of the same message.
    uxSMS = PlaceControl<QPlainTextEdit>(this, "uxSMS", {120, 840, 5895, 1215});
    uxSMSHex = PlaceControl<QPlainTextEdit>(this, "uxSMSHex", {120, 2160, 5895, 1215});
    uxCloseButton =
        PlaceControl<QPushButton>(this, "uxCloseButton", {4800, 3480, 1215, 375}, tr("Close"));
    connect(uxCloseButton, &QPushButton::clicked, this, &ViewMessageForm::uxCloseButton_Click);
}

void ViewMessageForm::uxCloseButton_Click() {
    // Ends the dialog with the Accepted result.
    accept();
}
