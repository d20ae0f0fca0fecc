#include "limited_text_box.h"

#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <vector>

namespace {

// Where each character of `text` ends, as a user counts characters: an emoji or a letter with
// its accents is never cut in half.
std::vector<qsizetype> CharacterEnds(const QString& text) {
    std::vector<qsizetype> ends{0};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary())
        ends.push_back(end);
    return ends;
}

}  // namespace

LimitedTextBox::LimitedTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int charsAdded) { dropExcess(position, charsAdded); });
}

void LimitedTextBox::SetMaxLength(int length) {
    maxLength_ = length;
    fits_ = [length](const QString& text) { return length == 0 || text.size() <= length; };
}

void LimitedTextBox::SetFit(std::function<bool(const QString&)> fits) {
    maxLength_ = 0;
    fits_ = std::move(fits);
}

void LimitedTextBox::dropExcess(int position, int charsAdded) {
    const QString text = toPlainText();
    const qsizetype added = std::min<qsizetype>(charsAdded, text.size() - position);
    if (!fits_ || added <= 0 || fits_(text))
        return;
    // What was just typed or pasted goes beyond the bound: keep the most of it that fits.
    const QString before = text.left(position);
    const QString inserted = text.mid(position, added);
    const QString after = text.mid(position + added);
    const std::vector<qsizetype> ends = CharacterEnds(inserted);
    std::size_t low = 0;
    std::size_t high = ends.size() - 1;  // the whole insertion does not fit
    while (low + 1 < high) {
        const std::size_t middle = (low + high) / 2;
        (fits_(before + inserted.left(ends[middle]) + after) ? low : high) = middle;
    }
    QTextCursor cursor(document());
    cursor.setPosition(position + static_cast<int>(ends[low]));
    cursor.setPosition(position + static_cast<int>(added), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    Q_EMIT Overflowed(static_cast<int>(ends.size() - 1 - low));
}
