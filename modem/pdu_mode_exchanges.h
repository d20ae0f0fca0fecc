#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "sms/pdu.h"
#include "sms/stored_messages.h"

class Telvara;

// Exchanges in PDU mode (TS 27.005 3.2.3, AT+CMGF=0) for callers that otherwise keep the modem
// in the text mode that the driver's text-mode operations expect.

// AT+CMGF=0 (pdu) or AT+CMGF=1; false when the modem refused.
bool SetPduMode(Telvara& mm, bool pdu);
// Runs `work` in PDU mode and puts the modem back into text mode, whatever `work` did. False,
// and `work` not run, when PDU mode could not be selected.
bool InPduMode(Telvara& mm, const std::function<void()>& work);
// The stored entry at `index`, read in PDU mode.
bool ReadStoredEntry(Telvara& mm, std::int16_t index, sms::StoredPduEntry& entry);
// The SMS-SUBMIT PDUs of one message, in order, in PDU mode; false at the first part that did
// not go (the parts after it are not sent).
bool SendSubmitPdus(Telvara& mm, const std::vector<sms::EncodedPdu>& pdus);
