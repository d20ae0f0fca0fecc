/*
 * Keeps a combo box in two parts: COM items at indexes 0 to highestComPort - 1, then device items
 * that are thrown away and read again. A selection is carried across a rebuild as a ChosenPort,
 * since indexes may shift. SetSources has to come first, as it adds the COM items that ReadDevices
 * leaves in place.
 */
#include "port_list_box.h"

#include <QAbstractItemView>

namespace {

// Marks a device item; COM items carry no data.
constexpr int kDeviceRole = Qt::UserRole;

}  // namespace

PortListBox::PortListBox(QWidget* parent) : QComboBox(parent) {}

void PortListBox::SetSources(const PortChoiceSources& sources) {
    sources_ = sources;
    clear();
    for (int n = 1; n <= sources_.highestComPort; ++n) addItem(QStringLiteral("COM%1").arg(n));
    ReadDevices();
    setCurrentIndex(0);
}

void PortListBox::ReadDevices() {
    const ChosenPort selected = Chosen();
    // Removing and adding items moves the current index; blocked signals keep listeners from
    // taking that for a choice.
    blockSignals(true);
    while (count() > sources_.highestComPort) removeItem(count() - 1);
    for (const PortChoice& choice : PortChoices(sources_))
        AddDevice(QString::fromStdString(choice.name), QString::fromStdString(choice.description));
    const int index = IndexOf(selected);
    setCurrentIndex(index >= 0 ? index : 0);
    blockSignals(false);
}

void PortListBox::AddDevice(const QString& name, const QString& description) {
    // The second argument is stored under Qt::UserRole, which is kDeviceRole, so Chosen and
    // IndexOf can tell a device from a COM item.
    addItem(name, name);
    setItemData(count() - 1, description, Qt::ToolTipRole);
}

ChosenPort PortListBox::Chosen() const {
    const QString device = currentData(kDeviceRole).toString();
    if (!device.isEmpty())
        return {0, device.toStdString()};
    // The number follows the three letters: "COM12" gives 12. With nothing selected the text is
    // empty and the number is 0.
    return {static_cast<std::int16_t>(currentText().mid(3).toShort()), {}};
}

int PortListBox::IndexOf(const ChosenPort& port) const {
    if (!port.IsDevice())
        return findText(QStringLiteral("COM%1").arg(port.number));
    return findData(QString::fromStdString(port.device), kDeviceRole);
}

void PortListBox::Choose(const ChosenPort& port) {
    if (IndexOf(port) < 0 && port.IsDevice())
        AddDevice(QString::fromStdString(port.device), {});
    // A COM number outside the list is not added: IndexOf gives -1, which clears the selection.
    setCurrentIndex(IndexOf(port));
}

void PortListBox::showPopup() {
    ReadDevices();
    // By-id names are long: the open list is as wide as its longest item.
    view()->setMinimumWidth(qMax(width(), view()->sizeHintForColumn(0)));
    QComboBox::showPopup();
}
