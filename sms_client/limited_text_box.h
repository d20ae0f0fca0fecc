#pragma once

#include <QPlainTextEdit>

// A multi-line text box with a maximum length: typing or pasting stops at it.
class LimitedTextBox : public QPlainTextEdit {
public:
    explicit LimitedTextBox(QWidget* parent = nullptr);

    void SetMaxLength(int length);
    int MaxLength() const { return maxLength_; }
    QString Text() const { return toPlainText(); }

private:
    void dropExcess(int position, int charsAdded);

    int maxLength_ = 0;  // 0: no limit
};
