#pragma once

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "chosen_port.h"
#include "port_choices.h"
#include "port_list_box.h"
#include "port_reconnection.h"
#include "serial_port_factory.h"
#include "telvara.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;

// Where a window puts the controls that both picture programs have, in twips.
struct PictureFormPlaces {
    QRect serialPortList;
    QRect connectButton;
    QRect disconnectButton;
    QRect image;
};

// The part that the picture sender's and the picture receiver's main windows share: the port
// list, Connect, Disconnect, File > Exit, the picture box, the status line and the driver in MM.
//
// The driver pumps events while it waits for the modem, so clicks and ticks run nested inside
// a handler that waits. Such handlers hold a ModemWork; while one does, no second transaction
// starts, and Disconnect, Exit and closing the window do not pull the port or the driver away.
class PictureMainForm : public QMainWindow {
    Q_OBJECT

public:
    std::unique_ptr<EarlierTelvara> MM;

    PortListBox* uxSerialPortList = nullptr;
    QPushButton* uxConnectButton = nullptr;
    QPushButton* uxDisconnectButton = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* uxStatusBar = nullptr;
    QMenu* uxFileMenuItem = nullptr;
    QAction* uxFileExitMenuItem = nullptr;

    void uxConnectButton_Click();
    void uxDisconnectButton_Click();
    void uxFileExitMenuItem_Click();
    virtual void SetConnectionState(std::int16_t connected);

protected:
    PictureMainForm(const QString& caption, const PictureFormPlaces& places,
                    SerialPortFactory serialPorts, const PortChoiceSources& portChoices);

    // Start-up; the derived window calls it once its own controls exist.
    void MainForm_Load();
    // Unload: releases the driver, unless a handler below still waits in it.
    void closeEvent(QCloseEvent* event) override;

    // Held by a handler for as long as it may wait in the driver.
    class ModemWork {
    public:
        explicit ModemWork(PictureMainForm& form) : form_(form) { ++form_.workDepth_; }
        ~ModemWork() { --form_.workDepth_; }
        ModemWork(const ModemWork&) = delete;
        ModemWork& operator=(const ModemWork&) = delete;

    private:
        PictureMainForm& form_;
    };
    // A click or tick that would start a transaction now must be held off: a handler waits in
    // the driver, or the program is closing.
    bool ModemWorkHeldOff() const;

    QWidget* ClientArea() const { return centralWidget(); }
    void ShowWarning(const QString& text);

private:
    // The modem going away and coming back by itself.
    void ModemWentAway();
    bool ReconnectModem();
    void ModemBack();
    // Connect after the port opened: echo off, which the driver expects.
    void EchoOff();
    void MakeControls(const PictureFormPlaces& places);
    void MakeFileMenu();

    bool ModemWorkInProgress() const;

    SerialPortFactory serialPorts_;
    PortChoiceSources portChoices_;
    int workDepth_ = 0;
    ChosenPort connectedPort_;
    std::unique_ptr<PortReconnection> reconnection_;
};
