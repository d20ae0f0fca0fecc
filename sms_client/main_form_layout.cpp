// The controls of the main window, where they stand and what their events run.
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>

#include "main_form.h"
#include "place_control.h"
#include "port_list_box.h"
#include "signal_meter.h"
#include "warnings.h"

namespace {

// Gives the buttons made here one size, so callers pass only the top left corner. The numbers are
// twips, 1440 to the inch: 1215 by 375 comes to 81 by 25 pixels at 96 dpi.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left,
                        int top) {
    return PlaceControl<QPushButton>(parent, name, {left, top, 1215, 375}, caption);
}

}  // namespace

void MainForm::BuildControls() {
    setWindowTitle(kApplicationTitle);
    UseFormFont(this);
    // A fixed single border with a minimise box and no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The controls stand at fixed places inside this one widget. The window owns it as its central
    // widget, so the control pointers in the class are for access and must not be deleted.
    auto* client = new QWidget(this);
    client->setFixedSize(TwipsSize(10560, 6540));
    setCentralWidget(client);
    // The window takes its size from the layout's size hint, the fixed client plus the menu bar
    // that BuildMenu adds later, so the user cannot drag it to another size.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    uxSerialPortList = PlaceControl<PortListBox>(client, "uxSerialPortList", {1440, 150, 1215, 315});
    // Along the top row a button at 2760 ends at 2760 + 1215 = 3975, which leaves 105 before the
    // next one at 4080.
    uxConnectButton = MakeButton(client, "uxConnectButton", tr("Connect"), 2760, 120);
    uxDisconnectButton = MakeButton(client, "uxDisconnectButton", tr("Disconnect"), 4080, 120);
    uxAutoReply =
        PlaceControl<QCheckBox>(client, "uxAutoReply", {8520, 180, 1215, 255}, tr("Auto-Reply"));
    uxSignalBox = PlaceControl<SignalMeter>(client, "uxSignalBox", {9840, 120, 375, 255});
    uxSignalLabel = PlaceControl<QLabel>(client, "uxSignalLabel", {10200, 120, 255, 255});
    uxSignalLabel->setFont(QFont(QStringLiteral("Verdana"), 6));
    // The left column steps by 480, a button's height of 375 and the same gap of 105.
    uxRefreshButton = MakeButton(client, "uxRefreshButton", tr("Refresh"), 120, 960);
    uxViewButton = MakeButton(client, "uxViewButton", tr("View"), 120, 1440);
    uxCreateButton = MakeButton(client, "uxCreateButton", tr("Create"), 120, 1920);
    uxDeleteButton = MakeButton(client, "uxDeleteButton", tr("Delete"), 120, 2400);
    uxMessageList = PlaceControl<QTreeWidget>(client, "uxMessageList", {1440, 600, 9015, 5475});
    uxMessageList->setRootIsDecorated(false);
    // At most one row can be selected, so SelectedRow may take the first selected item as the
    // whole answer.
    uxMessageList->setSelectionMode(QAbstractItemView::SingleSelection);
    uxMessageList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Keeps the Message column at the width SetupMessageListColumns sets; a stretched last section
    // would ignore it and fill the view.
    uxMessageList->header()->setStretchLastSection(false);
    // The status line ends at 6240 + 300 = 6540, the client's full height.
    uxStatusBar = PlaceControl<QLabel>(client, "uxStatusBar", {120, 6240, 10455, 300});

    // Nothing ticks yet: MainForm_Load and RefreshMessageList set the intervals, and the timers
    // start with a connection or a refresh.
    CheckMessagesTimer.setObjectName(QStringLiteral("CheckMessagesTimer"));
    CheckListMessagesTimer.setObjectName(QStringLiteral("CheckListMessagesTimer"));
    SignalQualityTimer.setObjectName(QStringLiteral("SignalQualityTimer"));
}

// SetConnectedControlsEnabled greys the two commands on the bar while no modem is connected; Exit
// stays available throughout.
void MainForm::BuildMenu() {
    uxFileMenuItem = menuBar()->addMenu(tr("&File"));
    uxFileMenuItem->setObjectName(QStringLiteral("uxFileMenuItem"));
    uxFileExitMenuItem = uxFileMenuItem->addAction(tr("E&xit"));
    uxFileExitMenuItem->setObjectName(QStringLiteral("uxFileExitMenuItem"));
    // Commands on the menu bar itself.
    uxSynchronizeClockMenuItem = menuBar()->addAction(tr("&Synchronize Clock"));
    uxSynchronizeClockMenuItem->setObjectName(QStringLiteral("uxSynchronizeClockMenuItem"));
    uxInfoMenuItem = menuBar()->addAction(tr("&Info"));
    uxInfoMenuItem->setObjectName(QStringLiteral("uxInfoMenuItem"));
}

// To be called once, as a second call would run each handler twice per event. The slots run
// directly inside the signal, even when a wait is pumping events, which is why handlers check
// whether the modem is in use.
void MainForm::WireHandlers() {
    connect(uxFileExitMenuItem, &QAction::triggered, this, &MainForm::uxFileExitMenuItem_Click);
    connect(uxConnectButton, &QPushButton::clicked, this, &MainForm::uxConnectButton_Click);
    connect(uxDisconnectButton, &QPushButton::clicked, this, &MainForm::uxDisconnectButton_Click);
    connect(uxRefreshButton, &QPushButton::clicked, this, &MainForm::uxRefreshButton_Click);
    connect(uxViewButton, &QPushButton::clicked, this, &MainForm::uxViewButton_Click);
    connect(uxCreateButton, &QPushButton::clicked, this, &MainForm::uxCreateButton_Click);
    connect(uxDeleteButton, &QPushButton::clicked, this, &MainForm::uxDeleteButton_Click);
    connect(uxSynchronizeClockMenuItem, &QAction::triggered, this,
            &MainForm::uxSynchronizeClockMenuItem_Click);
    connect(uxInfoMenuItem, &QAction::triggered, this, &MainForm::uxInfoMenuItem_Click);
    connect(&CheckMessagesTimer, &QTimer::timeout, this, &MainForm::CheckMessagesTimer_Tick);
    connect(&CheckListMessagesTimer, &QTimer::timeout, this,
            &MainForm::CheckListMessagesTimer_Tick);
    connect(&SignalQualityTimer, &QTimer::timeout, this, &MainForm::SignalQualityTimer_Tick);
}
