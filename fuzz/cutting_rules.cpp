// The cutting rules of the device queries: trimmed line, clock, signal strength, own number.
#include <cstdlib>
#include <string_view>

#include "answer_cutting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::string trimmed = TrimmedLine(line);
    if (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.back() == ' '))
        std::abort();
    if (ClockValue(line).size() > line.size())
        std::abort();
    if (SubscriberNumber(line).value_or("").size() > line.size())
        std::abort();
    SignalStrength(line);
    ParseInt16(line);
    return 0;
}
