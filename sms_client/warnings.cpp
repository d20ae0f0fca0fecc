/*
 * Fills in the icon and the shared title, then leaves showing the box to ShowMessageBox.
 */
#include "warnings.h"

#include "message_box.h"

void ShowWarning(QWidget* parent, const QString& text) {
    ShowMessageBox({parent, text, MessageBoxIcon::Warning, kApplicationTitle});
}

void ShowInformation(QWidget* parent, const QString& text) {
    ShowMessageBox({parent, text, MessageBoxIcon::None, kApplicationTitle});
}
