#pragma once

#include <string>
#include <string_view>

// An SMS-SUBMIT (TS 23.040 9.2.2.2) in the hex text of TS 27.005 PDU mode, carrying 8-bit
// data (TS 23.038 data coding F5: 8-bit, class 1) to a ten-digit international number.
// The number's first ten characters are used; the user data is hex digits, put in unchanged.
std::string BuildSubmitPdu(std::string_view phonenumber, std::string_view userData);

// The length that AT+CMGS= gives for a PDU: its octets after the SMSC address field.
int SubmitPduLength(std::string_view pdu);
