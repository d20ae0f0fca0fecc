#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "event_loop_wait.h"
#include "fake_modem_port.h"
#include "message_box.h"
#include "serial_port_factory.h"

// The hex text of bytes, written here apart from the code under test.
std::string HexOf(const std::string& bytes);

// The colours a window draws, as "#rrggbb" names in ascending order: a stretched two-colour
// picture shows its two and no grey between them.
class QWidget;
std::vector<std::string> ColoursShown(QWidget& widget);

// Each case runs in a fresh working directory, answers message boxes by recording them, and
// starts with the program's event pump not quitting.
class WindowTest : public ::testing::Test {
protected:
    WindowTest();
    ~WindowTest() override;

    // A factory that hands the window a FakeModemPort, kept in `port`.
    SerialPortFactory FakePorts();
    void AnswerOk(const std::string& command) { port->Answer(command + "\r", {"\r\nOK\r\n"}); }

    static void WriteFile(const QString& path, const std::string& bytes);
    static std::string ReadFile(const QString& path);

    QTemporaryDir workingDir;
    std::vector<MessageBoxRequest> boxes;
    // Runs inside each box, as the user's reading of it would; events may be pumped meanwhile.
    std::function<void(const MessageBoxRequest&)> whileBoxOpen;
    FakeModemPort* port = nullptr;

private:
    QString previousDir_;
};
