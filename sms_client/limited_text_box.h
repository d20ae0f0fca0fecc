#pragma once

#include <QPlainTextEdit>
#include <functional>

// A multi-line text box with a bound, a maximum length or a test of the whole text: typing or
// pasting stops at it, and Overflowed tells how many characters were left out.
class LimitedTextBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit LimitedTextBox(QWidget* parent = nullptr);

    void SetMaxLength(int length);
    // The text may grow while `fits` holds for it; the maximum length is then 0.
    void SetFit(std::function<bool(const QString&)> fits);
    int MaxLength() const { return maxLength_; }
    QString Text() const { return toPlainText(); }

Q_SIGNALS:
    // Characters (as a user counts them) of what was just typed or pasted that did not fit.
    void Overflowed(int characters);

private:
    void dropExcess(int position, int charsAdded);

    int maxLength_ = 0;  // 0: no limit
    std::function<bool(const QString&)> fits_;
};
