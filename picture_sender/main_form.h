#pragma once

#include "picture_main_form.h"

class QLineEdit;

namespace BriscaSend {

// Brisca Send: sends "test.bmp" as the 8-bit data of one short message.
class MainForm : public PictureMainForm {
    Q_OBJECT

public:
    explicit MainForm(SerialPortFactory serialPorts = QtSerialPorts());

    QPushButton* uxTransferButton = nullptr;
    QLineEdit* uxPhoneNumber = nullptr;

    void uxTransferButton_Click();
    void SetConnectionState(std::int16_t connected) override;

private:
    // The picture's hex text, or nothing when the file may not go out (the user was told).
    std::optional<std::string> PictureHexText();
};

}  // namespace BriscaSend
