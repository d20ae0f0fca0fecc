#pragma once

#include <QComboBox>

#include "chosen_port.h"
#include "port_choices.h"

// A pick-only port list: COM1..COM<highestComPort>, then the machine's serial devices that no
// COMn opens, by their by-id name or path with the description as the tooltip. The devices are
// read afresh each time the list drops down, so a modem plugged in meanwhile is offered.
class PortListBox : public QComboBox {
    Q_OBJECT

public:
    explicit PortListBox(QWidget* parent = nullptr);

    // Where the devices come from; fills the list, COM1 selected.
    void SetSources(const PortChoiceSources& sources);
    // Reads the devices again; the selection stays where it was when its item is still there.
    void ReadDevices();
    ChosenPort Chosen() const;
    // Selects the item of `port`, added at the end when the list lacks it (a device that came
    // back after the list was last read).
    void Choose(const ChosenPort& port);

    void showPopup() override;

private:
    int IndexOf(const ChosenPort& port) const;
    void AddDevice(const QString& name, const QString& description);

    PortChoiceSources sources_;
};
