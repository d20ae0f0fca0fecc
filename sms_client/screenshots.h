#pragma once

#include <QString>

// Connects on COM1, fills the windows with what the modem holds and saves a picture of each
// into `folder`: main-window.png, create-message.png, view-message.png. Returns 0 on success.
int SaveScreenshots(const QString& folder);
