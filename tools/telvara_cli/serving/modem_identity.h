#pragma once

#include <string>

class Telvara;

// What a modem is, whatever path it is reached by (ttyUSB0 that a USB reset makes ttyUSB1, a
// by-id link): its IMEI (AT+CGSN) and the SIM's IMSI (AT+CIMI), asked when serve prepares it.
struct ModemIdentity {
    std::string imei;  // digits; empty when the modem did not tell
    std::string imsi;

    // "356938035643809/001010123456789"; empty when neither is known.
    std::string Name() const;
};

ModemIdentity AskIdentity(Telvara& mm);
