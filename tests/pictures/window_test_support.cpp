/*
 * Gives each window test surroundings of its own and puts back what it changed. The constructor
 * moves the process into a temporary directory, clears a pending quit and installs a handler that
 * records each message box. The destructor undoes these process-wide settings. The free functions
 * turn bytes and drawn pixels into text that a case can compare.
 */
#include "window_test_support.h"

#include <cstdio>
#include <set>

#include <QColor>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QWidget>

#include "qt_event_pump.h"

WindowTest::WindowTest() : previousDir_(QDir::currentPath()) {
    EXPECT_TRUE(workingDir.isValid());
    QDir::setCurrent(workingDir.path());
    ProgramEventPump().ResetQuitForTesting();
    // The handler captures this, so the destructor has to replace it before the fixture is gone.
    SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        boxes.push_back(request);
        if (whileBoxOpen)
            whileBoxOpen(request);
    });
}

WindowTest::~WindowTest() {
    SetMessageBoxHandler({});
    ProgramEventPump().ResetQuitForTesting();
    QDir::setCurrent(previousDir_);
}

SerialPortFactory WindowTest::FakePorts() {
    return [this] {
        auto owned = std::make_unique<FakeModemPort>();
        // AnswerOk goes through port, so the pointer is set before it is called and before
        // ownership moves to the caller.
        port = owned.get();
        AnswerOk("AT");  // Connect's own
        return owned;
    };
}

void WindowTest::WriteFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string WindowTest::ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

std::string HexOf(const std::string& bytes) {
    std::string hex;
    // Two digits and the terminating null; the loop's unsigned char keeps 0xC3 as "C3" instead of
    // a sign-extended value.
    char pair[3];
    for (const unsigned char byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", byte);
        hex += pair;
    }
    return hex;
}

std::vector<std::string> ColoursShown(QWidget& widget) {
    const QImage shown = widget.grab().toImage();
    std::set<std::string> names;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            names.insert(QColor(shown.pixel(x, y)).name().toStdString());
    return {names.begin(), names.end()};
}
