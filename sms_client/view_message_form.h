#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Shows one stored message as text and as hex digits. The main window's View handler reads
// the message and fills the window; the window only shows it and closes.
class ViewMessageForm : public QDialog {
    Q_OBJECT

public:
    explicit ViewMessageForm(QWidget* parent = nullptr);

    QLabel* uxFromLabel = nullptr;
    QLabel* uxFromValue = nullptr;
    QLabel* uxToLabel = nullptr;
    QLabel* uxToValue = nullptr;
    QPlainTextEdit* uxSMS = nullptr;
    QPlainTextEdit* uxSMSHex = nullptr;
    QPushButton* uxCloseButton = nullptr;

public Q_SLOTS:
    void uxCloseButton_Click();
};
