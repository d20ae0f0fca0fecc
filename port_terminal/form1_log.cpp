// Form1: the log's context menu (how received bytes show, the line ending, a log file) and
// the log's bound.
#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <memory>

#include "form1.h"

namespace {

// The action belongs to `parent` and keeps its check mark there, whether or not a menu is showing
// it.
QAction* Choice(QObject* parent, const QString& caption, bool checked = false) {
    auto* action = new QAction(caption, parent);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

}  // namespace

void Form1::MakeLogMenuItems() {
    uxTimestampsMenuItem = Choice(this, QStringLiteral("Timestamps"));
    uxHexViewMenuItem = Choice(this, QStringLiteral("Hex View"));
    uxControlMarksMenuItem = Choice(this, QStringLiteral("Show Control Characters"));
    // A QActionGroup is exclusive by default: checking one ending unchecks the other two. CR
    // starts checked, so one is always chosen.
    auto* endings = new QActionGroup(this);
    uxLineEndCrMenuItem = endings->addAction(Choice(this, QStringLiteral("Send Adds CR"), true));
    uxLineEndCrLfMenuItem = endings->addAction(Choice(this, QStringLiteral("Send Adds CR LF")));
    uxLineEndLfMenuItem = endings->addAction(Choice(this, QStringLiteral("Send Adds LF")));
    uxLogToFileMenuItem = new QAction(QStringLiteral("Log to File..."), this);
    uxStopLogFileMenuItem = new QAction(QStringLiteral("Stop Logging to File"), this);
    uxStopLogFileMenuItem->setEnabled(false);
    connect(uxLogToFileMenuItem, &QAction::triggered, this, &Form1::ChooseLogFile);
    connect(uxStopLogFileMenuItem, &QAction::triggered, this, &Form1::StopLogFile);
    uxDataToSend->setToolTip(QStringLiteral(
        "Enter sends the line; Ctrl+Z sends the text and Ctrl-Z (ends a message at the modem's "
        "\"> \"); Esc sends ESC (cancels it); Up and Down bring back the lines sent"));
    uxDataReceived->setToolTip(QStringLiteral(
        "Right-click for timestamps, a hex view, control characters, the line ending and a "
        "log file"));
}

void Form1::ShowLogMenu(const QPoint& at) {
    // The caller owns the menu that createStandardContextMenu() returns. It is made afresh for
    // each request and deleted at the end; the added actions belong to the window and survive it.
    std::unique_ptr<QMenu> menu(uxDataReceived->createStandardContextMenu());
    menu->addSeparator();
    menu->addActions({uxTimestampsMenuItem, uxHexViewMenuItem, uxControlMarksMenuItem});
    menu->addSeparator();
    menu->addActions({uxLineEndCrMenuItem, uxLineEndCrLfMenuItem, uxLineEndLfMenuItem});
    menu->addSeparator();
    menu->addActions({uxLogToFileMenuItem, uxStopLogFileMenuItem});
    // exec() returns once the menu has closed, so the menu lives long enough. The position comes
    // in the log's own coordinates and has to be mapped to the screen.
    menu->exec(uxDataReceived->mapToGlobal(at));
}

ViewChoices Form1::ChosenView() const {
    // Filled by position, so the order must match the fields of ViewChoices: timestamps, hex,
    // control characters.
    return {uxTimestampsMenuItem->isChecked(), uxHexViewMenuItem->isChecked(),
            uxControlMarksMenuItem->isChecked()};
}

LineEnding Form1::ChosenLineEnding() const {
    if (uxLineEndCrLfMenuItem->isChecked())
        return LineEnding::CrLf;
    if (uxLineEndLfMenuItem->isChecked())
        return LineEnding::Lf;
    return LineEnding::Cr;
}

// Appended to, never emptied: asking before "overwriting" would mislead.
void Form1::ChooseLogFile() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Log to File"), QString(), QString(), nullptr,
        QFileDialog::DontConfirmOverwrite);
    // Cancelling the dialog gives an empty path and leaves the logging as it was.
    if (!path.isEmpty())
        StartLogFile(path);
}

void Form1::StartLogFile(const QString& path) {
    try {
        logFile_.Open(path.toStdString());
    } catch (const LogFileError& error) {
        AppendNote(std::string("*** ") + error.what() + " ***");
        return;
    }
    // Enabled before the note is written: the note goes to the new file as well, and if that write
    // fails, CopyToLogFile disables the item again. The other way round, it would end up enabled
    // with no file open.
    uxStopLogFileMenuItem->setEnabled(true);
    AppendNote("*** Logging to " + logFile_.Path() + " ***");
}

void Form1::StopLogFile() {
    if (!logFile_.IsOpen())
        return;
    // Written while the file is still open, so that the file too ends with this line.
    AppendNote("*** Stopped logging to " + logFile_.Path() + " ***");
    logFile_.Close();
    uxStopLogFileMenuItem->setEnabled(false);
}

void Form1::CopyToLogFile(const QString& text) {
    if (!logFile_.IsOpen())
        return;
    try {
        logFile_.Write(text.toStdString());
    } catch (const LogFileError& error) {
        uxStopLogFileMenuItem->setEnabled(false);
        // The note comes back to this method through AppendShown; the check for an open file above
        // ends the round there.
        AppendNote(std::string("*** ") + error.what() + " ***");  // the file is closed by now
    }
}

// Past the bound, the oldest tenth goes at once (whole lines where they are short enough), so
// that a long run does not trim on every arrival.
void Form1::KeepLogBound() {
    QTextDocument* document = uxDataReceived->document();
    const qsizetype length = document->characterCount();
    if (length <= LogLimit)
        return;
    const qsizetype keep = LogLimit - LogLimit / 10;
    // The start of the line that holds the first character to keep. With a limit of 1000, `keep`
    // is 900; at 1005 characters the target is 105, and if its line starts at 80, the cut is at 80
    // and 925 characters stay.
    int cut = document->findBlock(static_cast<int>(length - keep)).position();
    // A very long line can start so early that keeping it whole stays over the bound: starting at
    // 2, it would leave 1003 of 1000. Then the cut goes through the line, at 105.
    if (length - cut > LogLimit)
        cut = static_cast<int>(length - keep);
    QTextCursor older(document);
    // A new cursor stands at 0, so keeping the anchor selects everything before the cut, and the
    // insertion replaces it. An earlier notice, being at the very top, goes with it. The notice is
    // put straight into the document, so it does not reach the log file.
    older.setPosition(cut, QTextCursor::KeepAnchor);
    older.insertText(QStringLiteral("*** The older part of the log was dropped: the window keeps "
                                    "the last %1 MB ***\n")
                         .arg(kLogLimit / (1024 * 1024)));
}
