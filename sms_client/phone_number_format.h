#pragma once

#include <QString>

// A phone number with dashes for display: ten characters as 3-3-4, eleven as 1-3-3-4, any other
// length unchanged. Only the length counts; numbers sent to the modem are never formatted.
QString FormatPhoneNumber(const QString& number);
