#include "view_message_form.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "twips.h"

namespace {

template <typename Control>
Control* Make(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    PlaceInTwips(control, left, top, width, height);
    return control;
}

}  // namespace

ViewMessageForm::ViewMessageForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("View Message"));
    UseFormFont(this);
    // A fixed single border with a minimise box and no maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(TwipsToPixels(6135), TwipsToPixels(3960));
    uxFromLabel = Make<QLabel>(this, "uxFromLabel", 120, 120, 1095, 255);
    uxFromLabel->setText(tr("From:"));
    uxFromValue = Make<QLabel>(this, "uxFromValue", 1320, 120, 1335, 255);
    uxToLabel = Make<QLabel>(this, "uxToLabel", 120, 480, 1095, 255);
    uxToLabel->setText(tr("To:"));
    uxToValue = Make<QLabel>(this, "uxToValue", 1320, 480, 1335, 255);
    uxSMS = Make<QPlainTextEdit>(this, "uxSMS", 120, 840, 5895, 1215);
    uxSMSHex = Make<QPlainTextEdit>(this, "uxSMSHex", 120, 2160, 5895, 1215);
    uxCloseButton = Make<QPushButton>(this, "uxCloseButton", 4800, 3480, 1215, 375);
    uxCloseButton->setText(tr("Close"));
    connect(uxCloseButton, &QPushButton::clicked, this, &ViewMessageForm::uxCloseButton_Click);
}

void ViewMessageForm::uxCloseButton_Click() {
    accept();
}
