#pragma once

#include <QString>
#include <functional>

class QWidget;

// Modal message boxes with one OK button, behind a seam so that tests answer them.
enum class MessageBoxIcon { None, Warning };

struct MessageBoxRequest {
    QWidget* parent = nullptr;
    QString text;
    MessageBoxIcon icon = MessageBoxIcon::None;
    QString title;  // the program's title when empty
};

// Shows the box and returns when the user has closed it. While the program is quitting no
// box is shown.
void ShowMessageBox(const MessageBoxRequest& request);

// Replaces how boxes are shown (tests record them); an empty handler restores the real boxes.
using MessageBoxHandler = std::function<void(const MessageBoxRequest&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
