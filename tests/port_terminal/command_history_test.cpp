/*
 * Walks back and forth through the command history, passing each result in as the text shown at
 * the next step.
 */
#include <gtest/gtest.h>

#include "command_history.h"

namespace {

TEST(CommandHistory, KeepsTheLast100LinesWithoutRepeats) {
    CommandHistory history;
    for (int i = 1; i <= 101; ++i) history.Add(QStringLiteral("AT+%1").arg(i));
    history.Add(QStringLiteral("AT+101"));  // the same again: one entry
    history.Add(QString());                 // nothing sent: no entry
    QString shown = QStringLiteral("typed");
    // Of 101 lines AT+1 is dropped, so 100 steps reach AT+2 and the other 50 stay there.
    for (int i = 0; i < 150; ++i) shown = history.Older(shown);
    EXPECT_EQ(shown, "AT+2");
    for (int i = 0; i < 99; ++i) shown = history.Newer(shown);
    EXPECT_EQ(shown, "AT+101");
    EXPECT_EQ(history.Newer(shown), "typed");
}

TEST(CommandHistory, EmptyLeavesTheTypedText) {
    CommandHistory history;
    EXPECT_EQ(history.Older(QStringLiteral("AT")), "AT");
    EXPECT_EQ(history.Newer(QStringLiteral("AT")), "AT");
}

}  // namespace
