/*
 * Counts references in a per-user INI file; each call stores the next one before returning it, so
 * it is used up even if nothing is sent.
 */
#include "reference_setting.h"

#include <QSettings>

#include "sms/text_parts.h"

namespace {

const char* const kLastReference = "sending/lastConcatenationReference";

}  // namespace

int TakeConcatenationReference() {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "telvara", "sms-client");
    bool read = false;
    const int last = settings.value(kLastReference).toInt(&read);
    // A missing, non-numeric or out-of-range value, such as 300, counts as no last reference.
    const bool counted = read && last >= 0 && last <= 255;
    const int next = sms::NextConcatenationReference(counted ? std::optional(last) : std::nullopt);
    settings.setValue(kLastReference, next);
    return next;
}
