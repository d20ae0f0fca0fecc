#include "unsolicited_result.h"

#include <array>

namespace {

struct UnsolicitedCode {
    std::string_view text;
    bool prefix;  // the text starts the line; else it is the whole line
    Unsolicited kind;
};

using enum Unsolicited;

// One row per code; a new one is one more row.
constexpr std::array kUnsolicitedCodes{
    UnsolicitedCode{"RING", true, Status},        // V.25ter result codes
    UnsolicitedCode{"NO CARRIER", true, Status},  // V.25ter result codes
    UnsolicitedCode{"+CMTI:", true, NewMessage},  // TS 27.005 3.4.1
    UnsolicitedCode{"+CMT:", true, WithData},     // TS 27.005 3.4.1, a message not stored
    UnsolicitedCode{"+CBM:", true, WithData},     // TS 27.005 3.4.1, cell broadcast
    UnsolicitedCode{"+CBMI:", true, Status},
    UnsolicitedCode{"+CDS:", true, Report},  // TS 27.005 3.4.1, a status report
    UnsolicitedCode{"+CDSI:", true, ReportStored},
    UnsolicitedCode{"+CREG:", true, Status},   // TS 27.007 7.2
    UnsolicitedCode{"+CGREG:", true, Status},  // TS 27.007 10.1.20
    UnsolicitedCode{"+CEREG:", true, Status},  // TS 27.007 10.1.22
    UnsolicitedCode{"+C5GREG:", true, Status},
    UnsolicitedCode{"+CIEV:", true, Status},  // TS 27.007 8.10
    UnsolicitedCode{"+CTZV:", true, Status},  // TS 27.007 8.41
    UnsolicitedCode{"+CTZE:", true, Status},
    UnsolicitedCode{"+CTZDST:", true, Status},
    UnsolicitedCode{"+CUSD:", true, Status},   // TS 27.007 7.15
    UnsolicitedCode{"+CRING:", true, Status},  // TS 27.007 6.11
    UnsolicitedCode{"+CLIP:", true, Status},   // TS 27.007 7.6
    UnsolicitedCode{"+CCWA:", true, Status},   // TS 27.007 7.12
    UnsolicitedCode{"+CSSI:", true, Status},   // TS 27.007 7.17
    UnsolicitedCode{"+CSSU:", true, Status},
    UnsolicitedCode{"+CPIN:", true, Status},  // start-up, as "+CPIN: READY"
    UnsolicitedCode{"+CFUN:", true, Status},  // start-up, as "+CFUN: 1"
    // Start-up banners, some seconds after power-up.
    UnsolicitedCode{"RDY\r\n", false, Status},
    UnsolicitedCode{"Call Ready\r\n", false, Status},
    UnsolicitedCode{"SMS Ready\r\n", false, Status},
    UnsolicitedCode{"SMS DONE\r\n", false, Status},
    UnsolicitedCode{"PB DONE\r\n", false, Status},
    // The makes' own: "^RSSI:", "^MODE:", "^BOOT:", "^NWTIME:" and the like; network time
    // and state of other makes.
    UnsolicitedCode{"^", true, Status},
    UnsolicitedCode{"*PSUTTZ:", true, Status},
    UnsolicitedCode{"DST:", true, Status},
    UnsolicitedCode{"+ZDONR:", true, Status},
    UnsolicitedCode{"+ZPASR:", true, Status},
    UnsolicitedCode{"+QIND:", true, Status},
};

}  // namespace

Unsolicited ClassifyUnsolicited(std::string_view line) {
    for (const auto& code : kUnsolicitedCodes) {
        if (code.prefix ? line.starts_with(code.text) : line == code.text)
            return code.kind;
    }
    return None;
}
