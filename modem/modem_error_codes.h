#pragma once

#include <optional>
#include <string>
#include <string_view>

// The error codes that end a refused command: +CMS ERROR (TS 27.005 3.2.5) for the message
// commands, +CME ERROR (TS 27.007 9.2) for the rest, numeric (AT+CMEE=1) or as words
// (AT+CMEE=2), and a plain ERROR.

enum class ErrorFamily { Plain, Cms, Cme };

struct ModemError {
    ErrorFamily family = ErrorFamily::Plain;
    std::optional<int> code;  // none for a plain ERROR, a missing code or words the table lacks
    std::string meaning;      // "SMSC address unknown"; the modem's own words when not listed
    std::string_view hint;    // what the user can do, for the common ones; else empty
    bool temporary = false;   // a cause that passes (network timeout, SIM busy, the 500s):
                              // the same command may succeed when tried again later

    // "+CMS ERROR: 330 (SMSC address unknown)"; "ERROR" for a plain one.
    std::string Describe() const;
};

// The error of a final result line (CR LF and blanks around it allowed); none for a line that
// is no error result.
std::optional<ModemError> ParseModemError(std::string_view line);

// The meaning of a code; "unknown code" when the table lacks it.
std::string MeaningOfErrorCode(ErrorFamily family, int code);
