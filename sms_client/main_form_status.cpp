// The modem's state on the main window: signal meter, Info box, clock synchronisation.
#include <QLabel>
#include <QStringList>
#include <array>

#include "clock.h"
#include "connection_texts.h"
#include "cp437.h"
#include "main_form.h"
#include "modem_in_use.h"
#include "phone_number_format.h"
#include "signal_meter.h"
#include "warnings.h"

namespace {

// The meter gets this reading unchanged and draws no bars for it; only the label turns it into
// "NS".
constexpr std::int16_t kNoSignal = 99;

// One line of the Info box: the query, its line's label and the warning when it fails.
struct InfoQuery {
    bool (EarlierTelvara::*get)(std::string&);
    const char* label;
    const char* error;
    bool phoneNumber = false;  // shown with dashes
};

// The table's order is both the order of the queries and the order of the lines in the box.
const std::array<InfoQuery, 6> kInfoQueries = {{
    {&EarlierTelvara::GetSubscriberNumber, "Subscriber ID: ", "Error retrieving Subscriber Number",
     true},
    {&EarlierTelvara::GetManufacturerID, "Manufacturer ID: ", "Error retrieving Manufacturer ID"},
    {&EarlierTelvara::GetModelID, "Model ID: ", "Error retrieving Model ID"},
    {&EarlierTelvara::GetRevisionID, "Revision ID: ", "Error retrieving Revision ID"},
    {&EarlierTelvara::GetSerialNumber, "Serial Number: ", "Error retrieving Serial Number"},
    {&EarlierTelvara::GetClock, "Date/Time: ", "Error retrieving Clock"},
}};

}  // namespace

// A tick that falls into a running command, or whose query fails, leaves meter and label at the
// last reading and shows no warning.
void MainForm::SignalQualityTimer_Tick() {
    if (ModemInUse(*MM))
        return;
    std::int16_t strength = 0;
    if (!MM->GetSignalQuality(strength))
        return;
    uxSignalBox->ShowReading(strength);
    uxSignalLabel->setText(strength == kNoSignal ? QStringLiteral("NS")
                                                 : QString::number(strength));
}

// All or nothing: the values gather in lines and the box opens only after the last query, so the
// first failure ends the run with one warning and drops the answers so far.
void MainForm::uxInfoMenuItem_Click() {
    if (WaitingForModem())
        return;
    if (!MM->PortOpen())
        return ShowWarning(this, kNotConnected);
    QStringList lines;
    for (const InfoQuery& query : kInfoQueries) {
        std::string value;
        // After a failure the port is looked at again: if still open, the query's own warning is
        // shown, otherwise kNotConnected.
        if (!(MM.get()->*query.get)(value))
            return ShowWarning(this, MM->PortOpen() ? QString::fromLatin1(query.error)
                                                    : kNotConnected);
        const QString text = FromCp437(value);
        // Only the subscriber number is flagged for dashes: 5551230002 reads 555-123-0002, while a
        // ten-character serial number stays as the modem gave it.
        lines << QString::fromLatin1(query.label) +
                     (query.phoneNumber ? FormatPhoneNumber(text) : text);
    }
    ShowInformation(this, lines.join(QStringLiteral("\r\n")));
}

void MainForm::uxSynchronizeClockMenuItem_Click() {
    if (WaitingForModem())
        return;
    if (!MM->PortOpen())
        return ShowWarning(this, kNotConnected);
    // The text is made once, so the status bar shows exactly what SetClock was given.
    const QString clock = FormatModemClock(LocalNow());
    if (MM->SetClock(clock.toStdString()))
        uxStatusBar->setText(QStringLiteral("Clock set to: ") + clock);
    else
        ShowWarning(this, MM->PortOpen() ? QStringLiteral("Error synchronizing clock")
                                         : kNotConnected);
}
