/*
 * Wraps driver calls in a switch to PDU mode and back to text mode. InPduMode does the switching,
 * and the read and send functions pass it their work as a lambda, which hands its outcome back
 * through captured variables.
 */
#include "pdu_mode_exchanges.h"

#include "telvara.h"

bool SetPduMode(Telvara& mm, bool pdu) {
    std::string none;
    return mm.SendATCommand(pdu ? "AT+CMGF=0" : "AT+CMGF=1", none, 0);
}

bool InPduMode(Telvara& mm, const std::function<void()>& work) {
    if (!SetPduMode(mm, true))
        return false;
    work();
    // Runs after failed work too; the true below tells only that the work ran.
    SetPduMode(mm, false);
    return true;
}

bool ReadStoredEntry(Telvara& mm, std::int16_t index, sms::StoredPduEntry& entry) {
    bool read = false;
    InPduMode(mm, [&] {
        sms::StoredPduEntry e{index, 0, {}};
        read = mm.ReadStoredPdu(index, e.status, e.pdu);
        if (read)
            entry = std::move(e);
    });
    return read;
}

bool SendSubmitPdus(Telvara& mm, const std::vector<sms::EncodedPdu>& pdus) {
    bool sent = false;
    InPduMode(mm, [&] {
        // Set only once PDU mode is on, so a refused switch reads as not sent.
        sent = true;
        for (const auto& pdu : pdus) {
            int reference = 0;
            if (!(sent = mm.SendSubmitPdu(pdu.hex, pdu.length, reference)))
                return;
        }
    });
    return sent;
}
