#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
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
