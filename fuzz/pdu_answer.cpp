// The lines of a PDU-mode answer as a modem, or a device posing as one, writes them: headers of
// +CMGL and +CMGR, the PDU line, the reference of +CMGS.
#include <cstdlib>
#include <string>

#include "pdu_answer_cutting.h"
#include "sms/hex_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    for (const auto header : {CutPduListHeader(line), CutPduReadHeader(line)})
        if (header && (header->status < 0 || header->index < 0))
            std::abort();
    if (const auto pdu = PduOfLine(line); pdu && !pdu->empty() && !IsHexText(*pdu))
        std::abort();
    if (const auto reference = MessageReferenceOf(line);
        reference && (*reference < 0 || *reference > 255))
        std::abort();
    return 0;
}
