#pragma once

#include <optional>
#include <string>

#include "picture_main_form.h"

class QLineEdit;

namespace BriscaSend {

// Brisca Send: sends "test.bmp" as the 8-bit data of one short message.
class MainForm : public PictureMainForm {
    Q_OBJECT

public:
    // `portChoices`: where the port list finds the devices it offers after COM1..COM16.
    explicit MainForm(SerialPortFactory serialPorts = QtSerialPorts(),
                      const PortChoiceSources& portChoices = {});

    QPushButton* uxTransferButton = nullptr;
    QLineEdit* uxPhoneNumber = nullptr;

    void uxTransferButton_Click();
    void SetConnectionState(std::int16_t connected) override;

private:
    // The hex text of the picture for `number`; nothing when the number or the file may not go
    // out, and the user was told why.
    std::optional<std::string> SendableHexText(const std::string& number);
};

}  // namespace BriscaSend
