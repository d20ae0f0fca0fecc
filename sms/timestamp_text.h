#pragma once

#include <string_view>

#include "sms/timestamp.h"

namespace sms {

// A time stamp as text mode writes it (TS 27.005 3.3.1, <scts>): "yy/MM/dd,hh:mm:ss±zz", the
// zone in quarter hours, quotes already taken off. Not valid when any field is missing or out
// of range: without its zone a stamp names no instant.
Timestamp TimestampOfModemText(std::string_view text);

}  // namespace sms
