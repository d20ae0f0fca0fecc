// The header cutting of the read, the listing and the new-message indication.
#include <cstdlib>
#include <string_view>

#include "answer_cutting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    if (const auto fields = CutReadHeader(line)) {
        // Fields come from inside the header line.
        if (fields->number.size() + fields->timestamp.size() > line.size())
            std::abort();
    }
    if (const auto listed = CutListHeader(line)) {
        if (!line.starts_with("+CMGL:"))
            std::abort();
    }
    IndicationIndex(line);
    BodyText(line);
    return 0;
}
