/*
 * Puts the modem line in PDU mode, decodes its listing line by line, collects the references and
 * puts the line back in text mode.
 */
#include "arrived_references.h"

#include <sstream>

#include "raw_modem_line.h"
#include "sms/stored_pdu.h"

std::vector<int> ArrivedReferences(const std::string& link) {
    RawModemLine line(link);
    std::vector<int> references;
    if (!line.Ok() || line.Exchange("AT+CMGF=0\r").find("OK") == std::string::npos)
        return references;
    std::istringstream listing(line.Exchange("AT+CMGL=4\r"));
    for (std::string text; std::getline(listing, text);) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        const auto stored = sms::DecodeStoredPdu(text);
        if (!stored)
            continue;
        const auto* deliver = std::get_if<sms::DeliverMessage>(&*stored);
        // Sequence 1 alone is counted: three stored parts of one message give one entry, and a
        // message without its first part gives none.
        if (deliver && deliver->userData.concatenation &&
            deliver->userData.concatenation->sequence == 1)
            references.push_back(deliver->userData.concatenation->reference);
    }
    line.Exchange("AT+CMGF=1\r");
    return references;
}
