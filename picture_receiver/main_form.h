#pragma once

#include <QTimer>
#include <string>

#include "picture_main_form.h"

namespace BriscaReceive {

// Brisca Receive: writes each announced message, read as hex digits, to "pic.bmp" and shows it.
class MainForm : public PictureMainForm {
    Q_OBJECT

public:
    explicit MainForm(SerialPortFactory serialPorts = QtSerialPorts());

    QTimer CheckMessagesTimer;

    void CheckMessagesTimer_Timer();
    void SaveAndShowPicture(const std::string& text);

private:
    void ShowPicture(std::size_t bytes);
};

}  // namespace BriscaReceive
