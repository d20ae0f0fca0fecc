// The SMS-SUBMIT that SendMessageTPDU builds: for every input the checks let through, the
// length given to AT+CMGS matches the PDU and TP-UDL counts the user data.
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "sms/hex_text.h"
#include "submission_checks.h"
#include "submit_pdu.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::string number = input.Text(16);
    const std::string userData = input.Rest();
    const std::string pdu = BuildSubmitPdu(number, userData);
    if (!IsPduDestination(number) || !IsPduUserData(userData))
        return 0;
    const std::size_t octets = userData.size() / 2;
    if (SubmitPduLength(pdu) != static_cast<int>(12 + octets))
        std::abort();
    if (!IsHexText(pdu) || pdu.size() != 26 + userData.size())
        std::abort();
    const auto udl = BytesOfHexText(pdu.substr(24, 2));
    if (!udl || static_cast<unsigned char>((*udl)[0]) != octets)
        std::abort();
    return 0;
}
