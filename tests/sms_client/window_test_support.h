#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <functional>
#include <string>

#include <vector>
#include "event_loop_wait.h"

#include "message_box.h"
#include "qt_event_pump.h"

// Runs `action` from the event loop, as a click or tick nested inside the wait running now.
inline void WhileWaiting(std::function<void()> action) {
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(action));
}

// The five texts of row i of the message list; a missing row is the test's failure, and its
// texts read as empty.
inline QStringList RowTexts(const QTreeWidget& list, int i) {
    constexpr int kColumns = 5;
    const QTreeWidgetItem* item = list.topLevelItem(i);
    if (!item)
        ADD_FAILURE() << "no row " << i << ": the list has " << list.topLevelItemCount() << " rows";
    QStringList texts;
    for (int column = 0; column < kColumns; ++column)
        texts << (item ? item->text(column) : QString());
    return texts;
}

// Picks row i as a click on it does: it becomes the current row and the only one selected.
inline void SelectRow(QTreeWidget& list, int i) {
    QTreeWidgetItem* item = list.topLevelItem(i);
    if (!item) {
        ADD_FAILURE() << "no row " << i << " to select: the list has " << list.topLevelItemCount()
                      << " rows";
        return;
    }
    list.setCurrentItem(item);
}

// Answers the message boxes and records them, for the life of the object.
class MessageBoxRecorder {
public:
    MessageBoxRecorder() {
        SetMessageBoxHandler([this](const MessageBoxRequest& box) { boxes.push_back(box); });
    }
    ~MessageBoxRecorder() { SetMessageBoxHandler({}); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    QStringList Texts() const {
        QStringList texts;
        for (const auto& box : boxes) texts << box.text;
        return texts;
    }

    std::vector<MessageBoxRequest> boxes;
};

// Modem answers, framed as the modem frames them.
inline std::string Ok() {
    return "\r\nOK\r\n";
}
inline std::string Info(const std::string& line) {
    return "\r\n" + line + "\r\n" + Ok();
}
inline std::string ListedMessage(int index, const std::string& status, const std::string& number,
                                 const std::string& timestamp, const std::string& text) {
    return "\r\n+CMGL: " + std::to_string(index) + ",\"" + status + "\",\"" + number + "\",,\"" +
           timestamp + "\"\r\n" + text + "\r\n";
}
inline std::string ReadAnswer(const std::string& status, const std::string& number,
                              const std::string& timestamp, const std::string& text) {
    return "\r\n+CMGR: \"" + status + "\",\"" + number + "\",,\"" + timestamp + "\"\r\n" + text +
           "\r\n" + Ok();
}
