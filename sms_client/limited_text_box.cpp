#include "limited_text_box.h"

#include <QTextBlock>
#include <QTextCursor>

LimitedTextBox::LimitedTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int charsAdded) { dropExcess(position, charsAdded); });
}

void LimitedTextBox::SetMaxLength(int length) {
    maxLength_ = length;
}

void LimitedTextBox::dropExcess(int position, int charsAdded) {
    const int excess = toPlainText().size() - maxLength_;
    if (maxLength_ == 0 || excess <= 0 || charsAdded <= 0)
        return;
    // What was just typed or pasted goes beyond the limit: keep only what fits.
    QTextCursor cursor(document());
    const int end = position + charsAdded;
    cursor.setPosition(end - std::min(excess, charsAdded));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}
