#pragma once

#include <QTimer>
#include <cstdint>
#include <deque>
#include <string>

#include "picture_main_form.h"

namespace BriscaReceive {

// Brisca Receive: writes each announced message, read as hex digits, to "pic.bmp" and shows it.
class MainForm : public PictureMainForm {
    Q_OBJECT

public:
    // `portChoices`: where the port list finds the devices it offers after COM1..COM16.
    explicit MainForm(SerialPortFactory serialPorts = QtSerialPorts(),
                      const PortChoiceSources& portChoices = {});

    QTimer CheckMessagesTimer;

    void CheckMessagesTimer_Timer();
    void SaveAndShowPicture(const std::string& text);

private:
    // An announced message whose read failed; it is read again on a later tick.
    struct UnreadMessage {
        std::int16_t index = 0;
        int attempts = 0;
    };
    // The oldest announcement: one whose read failed before, else the driver's next.
    bool TakeAnnouncement(UnreadMessage& message);
    void ShowPicture(std::size_t bytes);

    std::deque<UnreadMessage> unread_;
};

}  // namespace BriscaReceive
