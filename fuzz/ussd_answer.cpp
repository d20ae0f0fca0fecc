// The network's USSD answer as the modem passes it on: whatever its bytes and its coding, the
// text that comes out is UTF-8.
#include <cstdlib>
#include <string>

#include "sms/utf8.h"
#include "ussd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const auto answer = CutUssdAnswer(line);
    if (answer && answer->text && !sms::CodePointsOfUtf8(*answer->text))
        std::abort();
    return 0;
}
