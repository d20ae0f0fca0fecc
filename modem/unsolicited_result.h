#pragma once

#include <string_view>

// Unsolicited result codes: lines a modem sends of its own at any moment, which answer no
// command (TS 27.007, TS 27.005, the makes' own codes and start-up banners).
enum class Unsolicited {
    None,          // not an unsolicited result code
    Status,        // a status line: dropped
    WithData,      // a code whose next line is its data (TS 27.005 text mode): both dropped
    NewMessage,    // "+CMTI:", a stored message announced
    Report,        // "+CDS:", a status report passed on; in PDU mode its PDU is the next line
    ReportStored,  // "+CDSI:", a status report stored, announced
};

Unsolicited ClassifyUnsolicited(std::string_view line);
